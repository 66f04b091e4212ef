# Pictures the views name with a ".png" suffix: drawn as SVG beside where the views look for
# them, rendered to PNG at their drawing size when building and compiled in as the resource
# "launcher_images" under qrc:/qml/. Add a picture by adding its path here, without suffix.
set(LAUNCHER_PNG_IMAGES
    assets/images/icons/expansion assets/images/icons/collapse
    assets/images/icons/tree_all assets/images/icons/tree_person assets/images/icons/tree_public
    assets/images/icons/tree_group assets/images/icons/tree_userid assets/images/icons/tree_favorite
    assets/images/icons/file/folder-close assets/images/icons/file/folder-open
    assets/images/icons/file/share_icon
    assets/images/no_data_icon assets/images/no_data_icon-black
    assets/images/icons/trans-left-panel-running-normal assets/images/icons/trans-left-panel-finished-nomal
    assets/images/icons/file/stop assets/images/icons/file/pause assets/images/icons/file/Error
    assets/images/icons/file/Successful assets/images/icons/file/Running)

set(LAUNCHER_IMAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/qml_images)
render_svg_pictures(launcher_png_files ${CMAKE_CURRENT_SOURCE_DIR} ${LAUNCHER_IMAGE_DIR} qml ${LAUNCHER_PNG_IMAGES})
set(launcher_qrc_entries)
foreach(name IN LISTS LAUNCHER_PNG_IMAGES)
    string(APPEND launcher_qrc_entries "        <file>qml/${name}.png</file>\n")
endforeach()
set(launcher_images_qrc ${LAUNCHER_IMAGE_DIR}/launcher_images.qrc)
file(GENERATE OUTPUT ${launcher_images_qrc}
     CONTENT "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/\">\n${launcher_qrc_entries}    </qresource>\n</RCC>\n")
set(LAUNCHER_IMAGE_RESOURCES ${LAUNCHER_IMAGE_DIR}/qrc_launcher_images.cpp)
add_custom_command(OUTPUT ${LAUNCHER_IMAGE_RESOURCES}
    COMMAND Qt5::rcc --name launcher_images --output ${LAUNCHER_IMAGE_RESOURCES} ${launcher_images_qrc}
    DEPENDS ${launcher_images_qrc} ${launcher_png_files}
    WORKING_DIRECTORY ${LAUNCHER_IMAGE_DIR}
    VERBATIM)

# Pictures the views name with a ".png" suffix: drawn as SVG beside where the views look for
# them, rendered to PNG at their drawing size when building and compiled in as the resource
# "launcher_images" under qrc:/qml/. Add a picture by adding its path here, without suffix.
set(LAUNCHER_PNG_IMAGES
    assets/images/icons/expansion assets/images/icons/collapse
    assets/images/icons/tree_all assets/images/icons/tree_person assets/images/icons/tree_public
    assets/images/icons/tree_group assets/images/icons/tree_userid assets/images/icons/tree_favorite
    assets/images/icons/file/folder-close assets/images/icons/file/folder-open
    assets/images/icons/file/share_icon)

set(LAUNCHER_IMAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/qml_images)
set(launcher_png_files)
set(launcher_qrc_entries)
foreach(name IN LISTS LAUNCHER_PNG_IMAGES)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/qml/${name}.svg)
    set(output ${LAUNCHER_IMAGE_DIR}/qml/${name}.png)
    get_filename_component(output_dir ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
        COMMAND svgtopng ${source} ${output}
        DEPENDS svgtopng ${source}
        COMMENT "Rendering qml/${name}.png"
        VERBATIM)
    list(APPEND launcher_png_files ${output})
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

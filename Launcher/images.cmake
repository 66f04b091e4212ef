# Pictures the QML documents name with a ".png" suffix are drawn as SVG beside them and rendered
# to PNG when building, by the viewer's build tool (Clipdeck/tools/svgtopng). The PNGs reach the
# documents under qrc:/qml/ through a resource file written here.
set(LAUNCHER_PNG_IMAGES
    assets/images/no_data_icon
    assets/images/no_data_icon-black
    assets/images/icons/trans-left-panel-running-normal
    assets/images/icons/trans-left-panel-finished-nomal
    assets/images/icons/file/stop
    assets/images/icons/file/pause
    assets/images/icons/file/Error
    assets/images/icons/file/Successful
    assets/images/icons/file/Running)
set(launcher_png_qrc ${CMAKE_CURRENT_BINARY_DIR}/launcher_png.qrc)
set(launcher_png_entries "")
foreach(name IN LISTS LAUNCHER_PNG_IMAGES)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/qml/${name}.svg)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/png/${name}.png)
    get_filename_component(output_dir ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
        COMMAND svgtopng ${source} ${output}
        DEPENDS svgtopng ${source}
        COMMENT "Rendering ${name}.png"
        VERBATIM)
    string(APPEND launcher_png_entries "        <file alias=\"${name}.png\">${output}</file>\n")
endforeach()
file(CONFIGURE OUTPUT ${launcher_png_qrc} CONTENT
"<!DOCTYPE RCC>
<RCC version=\"1.0\">
    <qresource prefix=\"/qml\">
${launcher_png_entries}    </qresource>
</RCC>
" @ONLY)
qt5_add_resources(LAUNCHER_PNG_RESOURCES ${launcher_png_qrc})

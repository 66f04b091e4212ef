# The Launcher program.
add_executable(Launcher main.cpp)
target_link_libraries(Launcher PRIVATE launcher_app launcher_shell launcher_db launcher_base singleinstance_qt5
    Qt5::Widgets Qt5::Qml)
set_target_properties(Launcher PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${STAGE_PROGRAM_DIR})
install(TARGETS Launcher RUNTIME DESTINATION ${PROGRAM_DIR_NAME})

# The mount program, under the names Launcher starts it by, beside the program.
foreach(program tm_mount_intel tm_mount_arm)
    configure_file(mount/${program} ${STAGE_PROGRAM_DIR}/${program} COPYONLY USE_SOURCE_PERMISSIONS)
    install(PROGRAMS mount/${program} DESTINATION ${PROGRAM_DIR_NAME})
endforeach()

# The cropper page of the picture search, in the "html" folder beside the program, with the
# Cropper.js release that scripts/setup keeps under third_party/.
set(LAUNCHER_CROPPERJS_DIR ${PROJECT_SOURCE_DIR}/third_party/cropperjs-1.6.2
    CACHE PATH "Cropper.js release copied beside the cropper page")
set(launcher_html_dir ${STAGE_PROGRAM_DIR}/html)
# One page per theme, from one template.
foreach(theme light dark)
    if(theme STREQUAL light)
        set(CROPPER_PAGE cropper.html)
        set(CROPPER_BACKGROUND "#FFFFFF")
    else()
        set(CROPPER_PAGE cropper-back.html)
        set(CROPPER_BACKGROUND "#232426")
    endif()
    configure_file(html/cropper.html.in ${launcher_html_dir}/${CROPPER_PAGE} @ONLY)
    install(FILES ${launcher_html_dir}/${CROPPER_PAGE} DESTINATION ${PROGRAM_DIR_NAME}/html)
endforeach()
configure_file(html/cropper-page.js ${launcher_html_dir}/cropper-page.js COPYONLY)
install(FILES html/cropper-page.js DESTINATION ${PROGRAM_DIR_NAME}/html)
if(EXISTS ${LAUNCHER_CROPPERJS_DIR}/dist/cropper.min.js)
    foreach(file cropper.min.js cropper.min.css)
        configure_file(${LAUNCHER_CROPPERJS_DIR}/dist/${file} ${launcher_html_dir}/${file} COPYONLY)
        install(FILES ${LAUNCHER_CROPPERJS_DIR}/dist/${file} DESTINATION ${PROGRAM_DIR_NAME}/html)
    endforeach()
else()
    message(WARNING "Cropper.js not found in ${LAUNCHER_CROPPERJS_DIR} (run scripts/setup): the picture "
                    "search's cropper page will not work")
endif()

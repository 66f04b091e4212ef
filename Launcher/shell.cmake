# launcher_shell: frameless window type, portal login window and the shell object.

# The portal login window injects jQuery into the portal's page. It comes from the system's
# libjs-jquery package and is copied into the build tree next to the resource file.
set(LAUNCHER_JQUERY_FILE /usr/share/javascript/jquery/jquery.min.js
    CACHE FILEPATH "jQuery copied into the Launcher resources as :/qml/js/jquery.min.js")
if(NOT EXISTS ${LAUNCHER_JQUERY_FILE})
    message(FATAL_ERROR "jQuery not found at ${LAUNCHER_JQUERY_FILE} (install libjs-jquery)")
endif()
set(LAUNCHER_SHELL_RESOURCE_DIR ${CMAKE_CURRENT_BINARY_DIR}/shell_resources)
configure_file(${LAUNCHER_JQUERY_FILE} ${LAUNCHER_SHELL_RESOURCE_DIR}/jquery.min.js COPYONLY)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/login.qrc.in ${LAUNCHER_SHELL_RESOURCE_DIR}/login.qrc COPYONLY)
qt5_add_resources(LAUNCHER_SHELL_RESOURCES ${LAUNCHER_SHELL_RESOURCE_DIR}/login.qrc)

add_library(launcher_shell STATIC
    framelesswindow.cpp framelesswindow.h
    loginwindow.cpp loginwindow.h
    ${LAUNCHER_SHELL_RESOURCES})
target_include_directories(launcher_shell PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(launcher_shell PUBLIC
    launcher_base
    Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::Qml Qt5::Quick
    Qt5::WebEngineWidgets)

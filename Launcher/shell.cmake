# launcher_shell: frameless window type, portal login window and the shell object.

add_library(launcher_shell STATIC
    framelesswindow.cpp framelesswindow.h)
target_include_directories(launcher_shell PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(launcher_shell PUBLIC
    launcher_base
    Qt5::Core Qt5::Gui Qt5::Qml Qt5::Quick)

# The Launcher program.
add_executable(Launcher main.cpp)
target_link_libraries(Launcher PRIVATE launcher_base singleinstance_qt5 Qt5::Widgets)
set_target_properties(Launcher PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${STAGE_PROGRAM_DIR})
install(TARGETS Launcher RUNTIME DESTINATION ${PROGRAM_DIR_NAME})

# The updater's upload through the window's real 2 ms timers into the simulated bootloader.
add_executable(updater_upload updater_upload.cpp $<TARGET_OBJECTS:updater_resources>)
target_link_libraries(updater_upload PRIVATE updater_core torvake_sim Qt5::Network Qt5::Test)
target_include_directories(updater_upload PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(updater_upload PRIVATE TORVAKE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

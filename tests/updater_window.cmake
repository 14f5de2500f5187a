# The updater's window and road: the window in-process against the simulated devices and a
# local FTP server, and the programs' own start-up in child processes (updater_host).

torvake_add_test(tst_updater_window
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_window.cpp
            ${CMAKE_CURRENT_LIST_DIR}/updater_testsupport.h
            ${CMAKE_CURRENT_LIST_DIR}/messageboxbuttons.h
    RESOURCES $<TARGET_OBJECTS:updater_resources>
    LIBS updater_core torvake_sim Qt5::Network)

# The updater's start-up in a child process, with the simulated bus installed.
add_executable(updater_host ${CMAKE_CURRENT_LIST_DIR}/updater_host.cpp
    ${CMAKE_CURRENT_LIST_DIR}/messageboxbuttons.h
    $<TARGET_OBJECTS:updater_resources>)
target_link_libraries(updater_host PRIVATE updater_core torvake_sim)

torvake_add_test(tst_updater_process
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_process.cpp
            ${CMAKE_CURRENT_LIST_DIR}/updater_testsupport.h
    LIBS platform Qt5::Network)
add_dependencies(tst_updater_process updater_host configurator_host)
add_dependencies(tst_updater_window updater_help)

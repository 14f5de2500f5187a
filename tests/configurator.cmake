torvake_add_test(tst_inifile
    SOURCES tst_inifile.cpp
    RESOURCES $<TARGET_OBJECTS:configurator_resources>
    LIBS configurator_lib)

torvake_add_test(tst_configurator_link
    SOURCES tst_configurator_link.cpp
    RESOURCES $<TARGET_OBJECTS:configurator_resources>
    LIBS configurator_lib torvake_sim)
set_target_properties(tst_configurator_link PROPERTIES
    AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/configurator/form)

# The configurator's start-up in a child process, with the simulated bus installed.
add_executable(configurator_host configurator_host.cpp captioncheck.cpp
    $<TARGET_OBJECTS:configurator_resources>)
target_link_libraries(configurator_host PRIVATE configurator_lib torvake_sim)

torvake_add_test(tst_configurator_process
    SOURCES tst_configurator_process.cpp
    LIBS platform)
add_dependencies(tst_configurator_process configurator_host)

torvake_add_test(tst_configurator_parameters
    SOURCES tst_configurator_parameters.cpp
    RESOURCES $<TARGET_OBJECTS:configurator_resources>
    LIBS configurator_lib torvake_sim)
set_target_properties(tst_configurator_parameters PROPERTIES
    AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/configurator/form)

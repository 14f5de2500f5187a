torvake_add_test(tst_configurator_language
    SOURCES tst_configurator_language.cpp
    RESOURCES $<TARGET_OBJECTS:configurator_resources>
    LIBS configurator_lib torvake_sim)
set_target_properties(tst_configurator_language PROPERTIES
    AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/configurator/form
    # A folder of its own: the window keeps its profile beside the program, and these tests
    # remove and inspect that file.
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/language)

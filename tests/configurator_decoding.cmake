torvake_add_test(tst_configurator_decoding
    SOURCES tst_configurator_decoding.cpp
    RESOURCES $<TARGET_OBJECTS:configurator_resources>
    LIBS configurator_lib torvake_sim)
set_target_properties(tst_configurator_decoding PROPERTIES
    AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/configurator/form)

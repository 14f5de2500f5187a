torvake_add_test(tst_configurator_theme
    SOURCES tst_configurator_theme.cpp
    RESOURCES $<TARGET_OBJECTS:configurator_resources>
    LIBS configurator_lib torvake_sim)
set_target_properties(tst_configurator_theme PROPERTIES
    AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/configurator/form)

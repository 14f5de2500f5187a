# The profile tests run in a private copy of themselves, so their "ini" folder is their own.
torvake_add_test(tst_configurator_profiles
    SOURCES tst_configurator_profiles.cpp
    RESOURCES $<TARGET_OBJECTS:configurator_resources>
    LIBS configurator_lib torvake_sim)
set_target_properties(tst_configurator_profiles PROPERTIES
    AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/configurator/form)

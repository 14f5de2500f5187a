# The configurator's compiled-in pictures: every name the code uses loads, at its size.
torvake_add_test(tst_resources
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_resources.cpp
    RESOURCES $<TARGET_OBJECTS:configurator_resources>
    LIBS Qt5::Gui)

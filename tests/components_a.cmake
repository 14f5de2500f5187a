# Arc gauge, disc, help dialog (both builds), highlighter and combo box.
torvake_add_test(tst_gaugearc
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gaugearc.cpp
    LIBS components)

torvake_add_test(tst_roundcircle
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_roundcircle.cpp
    LIBS components)

# One test source for both builds of the help dialog; the build's definition comes with the library.
torvake_add_test(tst_helptext
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_helptext.cpp
    RESOURCES ${CMAKE_CURRENT_LIST_DIR}/../resources/configurator_help.qrc
    LIBS components)

torvake_add_test(tst_helptext_updater
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_helptext.cpp
    LIBS components_updater)

torvake_add_test(tst_highlighter
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_highlighter.cpp
    LIBS components)

torvake_add_test(tst_customcombobox
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_customcombobox.cpp
    LIBS components)

# Run under a desktop's own fontconfig that prefers other faces for the forms' families.
torvake_add_test(tst_fontmapping
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fontmapping.cpp
    LIBS components)
set_property(TEST tst_fontmapping APPEND PROPERTY ENVIRONMENT
    "FONTCONFIG_FILE=${CMAKE_CURRENT_LIST_DIR}/desktop-fonts.conf")

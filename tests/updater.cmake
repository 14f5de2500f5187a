# The updater's units that need no device: painted controls, form, image, upload state
# machine, model table, server settings, and the FTP download against a real local server.
set(updater_dir ${CMAKE_CURRENT_LIST_DIR}/../updater)

torvake_add_test(tst_updater_progressbarcolor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_progressbarcolor.cpp
    LIBS updater_core)

torvake_add_test(tst_updater_progressbarwait
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_progressbarwait.cpp
    LIBS updater_core)

torvake_add_test(tst_updater_form
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_form.cpp ${updater_dir}/mainwindow.ui
    RESOURCES $<TARGET_OBJECTS:updater_resources>
    LIBS updater_core)
set_target_properties(tst_updater_form PROPERTIES AUTOUIC_SEARCH_PATHS ${updater_dir})

torvake_add_test(tst_updater_firmwareimage
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_firmwareimage.cpp
    LIBS updater_core)

torvake_add_test(tst_updater_bootloaderupload
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_bootloaderupload.cpp
    LIBS updater_core)

torvake_add_test(tst_updater_modeltable
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_modeltable.cpp
    LIBS updater_core)

torvake_add_test(tst_updater_serversettings
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_serversettings.cpp
    LIBS updater_core)

# These two start tests/ftpserver.py (pyftpdlib) with /usr/bin/python3 on a free local port.
torvake_add_test(tst_updater_ftpdownload
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_ftpdownload.cpp
            ${CMAKE_CURRENT_LIST_DIR}/updater_testsupport.h
    LIBS updater_core Qt5::Network)

torvake_add_test(tst_updater_updatecheck
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_updatecheck.cpp
            ${CMAKE_CURRENT_LIST_DIR}/updater_testsupport.h
    LIBS updater_core Qt5::Network)

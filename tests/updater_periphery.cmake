# The updater's components that the program builds but never starts: the raw FTP client and its
# thread (against tests/ftpserver.py and a scripted server), the removable-drive update (folders
# standing in for drives), the serial screen uploader (a pty peer in Python) and the HTTP
# download window (python3 -m http.server).

torvake_add_test(tst_updater_ftpclient
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_ftpclient.cpp
            ${CMAKE_CURRENT_LIST_DIR}/updater_testsupport.h
    LIBS updater_core Qt5::Network)

# The window's removable-drive update and LoadFile, without a device.
torvake_add_test(tst_updater_kpl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_kpl.cpp
            ${CMAKE_CURRENT_LIST_DIR}/updater_testsupport.h
    RESOURCES $<TARGET_OBJECTS:updater_resources>
    LIBS updater_core torvake_sim Qt5::Network)

# The screen uploader against tests/nextionpeer.py on a pseudo-terminal.
torvake_add_test(tst_updater_serial
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_serial.cpp
            ${CMAKE_CURRENT_LIST_DIR}/updater_testsupport.h
    LIBS updater_core Qt5::Network)

# The HTTP download window against python3 -m http.server on 127.0.0.1.
torvake_add_test(tst_updater_http
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_updater_http.cpp
            ${CMAKE_CURRENT_LIST_DIR}/updater_testsupport.h
    LIBS updater_core Qt5::Network)

# Painted gauge and switch.
torvake_add_test(tst_gaugesimple
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gaugesimple.cpp
    LIBS components)

torvake_add_test(tst_switchbutton
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_switchbutton.cpp
    LIBS components)

# The simulated HID bus and the simulated wheel base.
torvake_add_test(tst_simulatedbus
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_simulatedbus.cpp
    LIBS torvake_sim)
torvake_add_test(tst_wheelbase
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_wheelbase.cpp
    LIBS torvake_sim)

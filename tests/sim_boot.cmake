# The simulated bootloader, steering wheel and updatable wheel base, driven by the updater's own
# upload state machine. Its two sources are compiled in here so that this test does not wait for
# the rest of the updater library.
torvake_add_test(tst_bootloadersim
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_bootloadersim.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../updater/bootloaderupload.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../updater/firmwareimage.cpp
    LIBS torvake_sim)
target_include_directories(tst_bootloadersim PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../updater)

# Every caption of both programs, painted after their own start-up (configurator_host and
# updater_host), in English and in Chinese.
torvake_add_test(tst_captions
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_captions.cpp
            ${CMAKE_CURRENT_LIST_DIR}/programrun.h
            ${CMAKE_CURRENT_LIST_DIR}/updater_testsupport.h
    LIBS Qt5::Network)
add_dependencies(tst_captions configurator_host updater_host)

# The capture of the download tests keeps a failing check readable under ctest: a probe that
# fails while capturing (built, never run by ctest itself) and the test that reads its output.
add_executable(outputcapture_probe ${CMAKE_CURRENT_LIST_DIR}/outputcapture_probe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/updater_testsupport.h)
target_link_libraries(outputcapture_probe PRIVATE Qt5::Test Qt5::Network)
target_compile_definitions(outputcapture_probe PRIVATE TORVAKE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

torvake_add_test(tst_outputcapture
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_outputcapture.cpp)
add_dependencies(tst_outputcapture outputcapture_probe)

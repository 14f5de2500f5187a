# Painted gauge and switch. Built from their own sources so a half-written neighbour in
# components/ cannot hold these tests back.
set(components_b_dir ${CMAKE_CURRENT_LIST_DIR}/../components)

torvake_add_test(tst_gaugesimple
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gaugesimple.cpp
            ${components_b_dir}/gaugesimple.cpp ${components_b_dir}/gaugesimple.h
    LIBS Qt5::Widgets)
target_include_directories(tst_gaugesimple PRIVATE ${components_b_dir})

torvake_add_test(tst_switchbutton
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_switchbutton.cpp
            ${components_b_dir}/switchbutton.cpp ${components_b_dir}/switchbutton.h
    LIBS Qt5::Widgets)
target_include_directories(tst_switchbutton PRIVATE ${components_b_dir})

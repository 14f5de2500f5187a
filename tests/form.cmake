# The configurator's form on a plain QWidget: its own uic run, no window logic.
set(form_dir ${CMAKE_CURRENT_LIST_DIR}/../configurator/form)
torvake_add_test(tst_form
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_form.cpp ${form_dir}/widget.ui
    RESOURCES $<TARGET_OBJECTS:configurator_resources>
    LIBS components platform Qt5::Widgets)
set_target_properties(tst_form PROPERTIES AUTOUIC_SEARCH_PATHS ${form_dir})

# HID backend: descriptor parsing, descriptor-level I/O, uevent helpers, the hidraw backend,
# the udev rule in the tree.
foreach(unit reportdescriptor hidrawio udevproperties hidrawbackend udevrules)
    torvake_add_test(tst_${unit}
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${unit}.cpp
        LIBS platform)
endforeach()

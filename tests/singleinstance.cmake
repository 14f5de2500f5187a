# Single instance: real processes of a small peer program against each other.
add_executable(singleinstance_peer ${CMAKE_CURRENT_SOURCE_DIR}/singleinstance_peer.cpp)
target_link_libraries(singleinstance_peer PRIVATE platform Qt5::Widgets)

torvake_add_test(tst_singleinstance
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_singleinstance.cpp
    LIBS Qt5::Network)
target_compile_definitions(tst_singleinstance PRIVATE
    SINGLEINSTANCE_PEER="$<TARGET_FILE:singleinstance_peer>")
add_dependencies(tst_singleinstance singleinstance_peer)

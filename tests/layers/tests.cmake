# The build keeps the areas apart: a file linked with one area that includes another area's
# header fails to compile. The probe is built only by the test, which expects that failure.
add_library(layer_probe_chat_includes_chats OBJECT EXCLUDE_FROM_ALL layers/chat_includes_chats.cpp)
target_link_libraries(layer_probe_chat_includes_chats PRIVATE olvista_chat)
add_test(NAME layers_area_cannot_include_another_area
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layer_probe_chat_includes_chats)
set_tests_properties(layers_area_cannot_include_another_area PROPERTIES
    PASS_REGULAR_EXPRESSION "features/chats/chat_row\\.h: No such file or directory")

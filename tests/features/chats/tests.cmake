olvista_add_test(test_chat_rows features/chats/test_chat_rows.cpp)
olvista_add_test(test_chats_list_model features/chats/test_chats_list_model.cpp)
olvista_add_test(test_chats_list_view_model features/chats/test_chats_list_view_model.cpp
    features/chats/chats_fixture.h)
olvista_add_test(test_new_chat_flows features/chats/test_new_chat_flows.cpp
    features/chats/chats_fixture.h)
olvista_add_test(test_chats_list_view features/chats/test_chats_list_view.cpp
    support/app_fixture.h)
# Against the reference server.
olvista_add_test(test_chats_end_to_end features/chats/test_chats_end_to_end.cpp
    features/chats/chats_fixture.h)
target_link_libraries(test_chats_end_to_end PRIVATE olvista_server_test_support)

olvista_add_test(test_session_storage core/test_session_storage.cpp)
olvista_add_test(test_router core/test_router.cpp)
olvista_add_test(test_ws_client core/test_ws_client.cpp)

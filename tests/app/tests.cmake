olvista_add_test(test_startup app/test_startup.cpp)
olvista_add_test(test_theme app/test_theme.cpp)
olvista_add_test(test_sign_out_watch app/test_sign_out_watch.cpp)

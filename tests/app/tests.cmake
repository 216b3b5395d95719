olvista_add_test(test_startup app/test_startup.cpp)
olvista_add_test(test_theme app/test_theme.cpp)

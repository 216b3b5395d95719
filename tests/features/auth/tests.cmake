olvista_add_test(test_auth_state features/auth/test_auth_state.cpp)

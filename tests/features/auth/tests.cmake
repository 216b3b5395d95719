olvista_add_test(test_auth_state features/auth/test_auth_state.cpp)
olvista_add_test(test_auth_actions features/auth/test_auth_actions.cpp features/auth/auth_fixture.h)

olvista_add_test(test_auth_state features/auth/test_auth_state.cpp)
olvista_add_test(test_auth_actions features/auth/test_auth_actions.cpp features/auth/auth_fixture.h)
olvista_add_test(test_login_screen features/auth/test_login_screen.cpp features/auth/auth_fixture.h
    features/auth/app_fixture.h)
olvista_add_test(test_code_screen features/auth/test_code_screen.cpp features/auth/auth_fixture.h
    features/auth/app_fixture.h)

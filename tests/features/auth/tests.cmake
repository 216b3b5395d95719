olvista_add_test(test_auth_actions features/auth/test_auth_actions.cpp features/auth/auth_fixture.h)
olvista_add_test(test_login_view_model features/auth/test_login_view_model.cpp features/auth/auth_fixture.h
    support/app_fixture.h)
olvista_add_test(test_code_view_model features/auth/test_code_view_model.cpp features/auth/auth_fixture.h
    support/app_fixture.h)
# Signs in against the reference server.
olvista_add_test(test_sign_in_flow features/auth/test_sign_in_flow.cpp support/app_fixture.h)
target_compile_definitions(test_sign_in_flow PRIVATE
    OLVISTA_SERVER_BINARY="$<TARGET_FILE:olvista-server>")
add_dependencies(test_sign_in_flow olvista-server)

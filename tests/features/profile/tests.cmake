olvista_add_test(test_profile_setup_view_model features/profile/test_profile_setup_view_model.cpp
    features/auth/auth_fixture.h support/app_fixture.h)
olvista_add_test(test_profile_view_model features/profile/test_profile_view_model.cpp
    features/profile/profile_fixture.h features/auth/auth_fixture.h)
olvista_add_test(test_profile_billing features/profile/test_profile_billing.cpp
    features/profile/profile_fixture.h features/auth/auth_fixture.h)
olvista_add_test(test_profile_view features/profile/test_profile_view.cpp features/profile/tab_to.h
    support/app_fixture.h)
# Buys a virtual number through the reference server's payment page.
olvista_add_test(test_profile_end_to_end features/profile/test_profile_end_to_end.cpp
    features/profile/tab_to.h
    support/app_fixture.h)
target_link_libraries(test_profile_end_to_end PRIVATE olvista_server_test_support)

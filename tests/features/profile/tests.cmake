olvista_add_test(test_profile_setup_screen features/profile/test_profile_setup_screen.cpp
    features/auth/auth_fixture.h features/auth/app_fixture.h)

target_sources(olvista_lib PRIVATE
    features/auth/auth_state.h features/auth/auth_state.cpp
    features/auth/auth_provider.h features/auth/auth_provider.cpp
)

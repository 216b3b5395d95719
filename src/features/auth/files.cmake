target_sources(olvista_lib PRIVATE
    features/auth/auth_state.h features/auth/auth_state.cpp
    features/auth/auth_provider.h features/auth/auth_provider.cpp
    features/auth/sign_in_answers.h features/auth/sign_in_answers.cpp
    features/auth/login_screen.h features/auth/login_screen.cpp
    features/auth/code_screen.h features/auth/code_screen.cpp
)
qt_target_qml_sources(olvista_lib QML_FILES
    features/auth/LoginScreen.qml
    features/auth/CodeScreen.qml
)
target_include_directories(olvista_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR})

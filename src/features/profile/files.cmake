target_sources(olvista_lib PRIVATE
    features/profile/profile_setup_screen.h features/profile/profile_setup_screen.cpp
)
qt_target_qml_sources(olvista_lib QML_FILES
    features/profile/ProfileSetupScreen.qml
)
target_include_directories(olvista_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR})

target_sources(olvista_lib PRIVATE
    features/profile/profile_setup_screen.h features/profile/profile_setup_screen.cpp
    features/profile/account_answers.h features/profile/account_answers.cpp
    features/profile/profile_screen.h features/profile/profile_screen.cpp
)
qt_target_qml_sources(olvista_lib QML_FILES
    features/profile/ProfileSetupScreen.qml
    features/profile/ProfileScreen.qml
    features/profile/InfoTile.qml
    features/profile/BillingCard.qml
    features/profile/PlanRow.qml
    features/profile/UsernameDialog.qml
    features/profile/PaymentDialog.qml
)
target_include_directories(olvista_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR})

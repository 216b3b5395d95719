# The desktop entry and metainfo are valid, and an install into a temporary prefix puts every
# file in its standard place.
add_test(NAME desktop_entry_valid COMMAND desktop-file-validate ${OLVISTA_DESKTOP_FILE})
add_test(NAME metainfo_valid COMMAND appstreamcli validate --no-net ${OLVISTA_METAINFO_FILE})
add_test(NAME install_layout
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/check_install.sh ${CMAKE_BINARY_DIR} ${OLVISTA_APP_ID}
        ${CMAKE_INSTALL_LIBDIR})
# The version the sign-in view shows is the one the packages and the metainfo carry.
add_test(NAME version_label_matches_release
    COMMAND grep -qF "text: \"v${PROJECT_VERSION}\"" ${CMAKE_SOURCE_DIR}/src/features/auth/LoginScreen.qml)

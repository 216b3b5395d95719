# `cpack` in a build folder packs what `cmake --install` puts in place as two Debian packages:
# olvista (the client, install component "client") and olvista-server (the reference server,
# component "server"). Windows installs with `cmake --install` (see the README).
if(WIN32)
    return()
endif()

set(CPACK_PACKAGE_NAME olvista)
set(CPACK_PACKAGE_VENDOR "Olvista")
set(CPACK_PACKAGE_CONTACT "Olvista developers <developers@olvista.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Messenger with text and voice messages")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

set(CPACK_COMPONENT_CLIENT_DISPLAY_NAME "Olvista")
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "Desktop messenger: sign in with an e-mail code, chat with text and voice messages")
set(CPACK_COMPONENT_SERVER_DISPLAY_NAME "Olvista reference server")
set(CPACK_COMPONENT_SERVER_DESCRIPTION "The server the client is developed and tested against")

set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# Shared libraries are found by dpkg-shlibdeps; what the client loads at run time (QML modules,
# the keyring library, the local store's SQL driver, audio codecs) is listed here. The icon font
# is in the executable.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME olvista)
string(JOIN ", " CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS
    qml6-module-qtquick qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
    qml6-module-qtquick-templates qml6-module-qtquick-layouts
    qml6-module-qtquick-window libsecret-1-0 libqt6sql6-sqlite
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad)
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "qt6-wayland, gnome-keyring | kwalletmanager")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME olvista-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "libqt6sql6-sqlite")

include(CPack)

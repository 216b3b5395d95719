target_sources(olvista_lib PRIVATE
    app/registry.h app/registry.cpp
    app/routes.h app/routes.cpp
    app/sign_out_watch.h app/sign_out_watch.cpp
    app/olvista_app.h app/olvista_app.cpp
    app/platform_setup.h app/platform_setup.cpp
)
qt_target_qml_sources(olvista_lib QML_FILES
    app/Main.qml
    app/PlaceholderScreen.qml
    app/NotFoundScreen.qml
)
# The icon font is embedded so icons never depend on fonts installed on the machine.
qt_target_qml_sources(olvista_lib RESOURCES app/fonts/MaterialIcons-Regular.ttf)
include(app/components/files.cmake)

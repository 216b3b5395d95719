target_sources(olvista_lib PRIVATE
    app/registry.h app/registry.cpp
    app/routes.h app/routes.cpp
    app/sign_out_watch.h app/sign_out_watch.cpp
    app/olvista_app.h app/olvista_app.cpp
    app/platform_setup.h app/platform_setup.cpp
    app/app_identity.h app/app_identity.cpp
    app/single_instance.h app/single_instance.cpp
    app/window_placement.h app/window_placement.cpp
    app/pane_layout.h app/pane_layout.cpp
    app/frame_probe.h app/frame_probe.cpp
)
# The generated QML type registrations include the headers of registered types by name.
target_include_directories(olvista_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR})
# The window icon, embedded so that it needs no installed file.
set(app_icon_files)
foreach(size 16 24 32 48 64 128 256)
    list(APPEND app_icon_files ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/apps/${OLVISTA_APP_ID}.png)
endforeach()
qt_add_resources(olvista_lib app_icon
    PREFIX /icons
    BASE ${PROJECT_SOURCE_DIR}/data/icons
    FILES ${app_icon_files})
qt_target_qml_sources(olvista_lib QML_FILES
    app/Main.qml
    app/NavigationHost.qml
    app/PaneSplitter.qml
    app/NotFoundScreen.qml
)
# The icon font is embedded so icons never depend on fonts installed on the machine. It is
# stored uncompressed: the font database then reads it in place instead of inflating a copy
# before the first frame.
qt_add_resources(olvista_lib icon_font
    PREFIX /Olvista
    BASE ${CMAKE_CURRENT_SOURCE_DIR}
    OPTIONS --no-compress
    FILES app/fonts/MaterialIcons-Regular.ttf)
include(app/components/files.cmake)

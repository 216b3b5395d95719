# What a Windows build of the client needs beyond the shared settings: MSVC's own warning flags,
# the icon as a resource of the executable, and an install that deploys the Qt libraries, plugins
# and QML modules beside it with Qt's windeployqt (scanning the client's QML for its imports).
if(NOT WIN32)
    return()
endif()
include(GNUInstallDirs)

if(MSVC)
    set(msvc_options /W4 /permissive- /Zc:__cplusplus /utf-8)
    if(OLVISTA_WERROR)
        list(APPEND msvc_options /WX)
    endif()
    set_property(TARGET olvista_warnings PROPERTY INTERFACE_COMPILE_OPTIONS ${msvc_options})
endif()

target_sources(olvista PRIVATE ${PROJECT_SOURCE_DIR}/data/windows/olvista.rc)

find_program(OLVISTA_WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}"
    REQUIRED)
# Libraries found through CMAKE_PREFIX_PATH (QtKeychain, QCoro when built shared) go first;
# windeployqt then adds Qt's own.
install(FILES $<TARGET_RUNTIME_DLLS:olvista> DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
# The voice media module is scanned too: Qt Multimedia and its plugins are its libraries, not the
# executable's.
install(CODE "
    execute_process(
        COMMAND \"${OLVISTA_WINDEPLOYQT}\" --qmldir \"${PROJECT_SOURCE_DIR}/src\"
            --no-translations --no-compiler-runtime
            \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/olvista.exe\"
            \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:olvista_voice_media>\"
        COMMAND_ERROR_IS_FATAL ANY)
" COMPONENT client)

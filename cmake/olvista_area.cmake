# The client is built as static libraries, one per layer or area, each of them a QML module:
#   olvista_add_area(<target> URI <uri> [LINKS <targets>...])
#   olvista_area_sources(<target> <files>...)   C++ files, relative to the calling folder
#   olvista_area_qml(<target> <files>...)       QML files, relative to the calling folder
#
# A library's headers are reachable as "<path under src>/<name>.h" only by the targets that link
# it: each library publishes a folder of forwarding headers for its own files and nothing else,
# so a file that includes a header of an area its library does not link fails to compile.

set(QT_QML_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml)
set(olvista_src_dir ${PROJECT_SOURCE_DIR}/src)

function(olvista_add_area target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "URI" "LINKS")
    qt_add_library(${target} STATIC)
    string(REPLACE "." "" plugin_class "${arg_URI}Plugin")
    set(dependencies QtQuick)
    foreach(linked IN LISTS arg_LINKS)
        get_target_property(linked_uri ${linked} OLVISTA_QML_URI)
        if(linked_uri)
            list(APPEND dependencies ${linked_uri})
        endif()
    endforeach()
    qt_add_qml_module(${target}
        URI ${arg_URI}
        VERSION 1.0
        RESOURCE_PREFIX /
        PLUGIN_TARGET ${target}_plugin
        CLASS_NAME ${plugin_class}
        DEPENDENCIES ${dependencies}
    )
    set_target_properties(${target} PROPERTIES OLVISTA_QML_URI ${arg_URI})
    set(published ${PROJECT_BINARY_DIR}/include/${target})
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${published}>)
    target_link_libraries(${target} PUBLIC ${arg_LINKS} PRIVATE olvista_warnings)
    target_precompile_headers(${target} PRIVATE ${OLVISTA_PCH_HEADERS})
    # The generated type registration includes each registered header by its bare name; only that
    # generated file gets the area's folders to find them.
    set_source_files_properties(
        ${CMAKE_CURRENT_BINARY_DIR}/${target}_qmltyperegistrations.cpp
        TARGET_DIRECTORY ${target}
        PROPERTIES INCLUDE_DIRECTORIES "${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

function(olvista_area_sources target)
    target_sources(${target} PRIVATE ${ARGN})
    get_source_file_property(registration_dirs
        ${CMAKE_CURRENT_BINARY_DIR}/${target}_qmltyperegistrations.cpp
        TARGET_DIRECTORY ${target} INCLUDE_DIRECTORIES)
    foreach(file IN LISTS ARGN)
        if(NOT file MATCHES "\\.h$")
            continue()
        endif()
        set(header ${CMAKE_CURRENT_SOURCE_DIR}/${file})
        file(RELATIVE_PATH path ${olvista_src_dir} ${header})
        set(forwarder ${PROJECT_BINARY_DIR}/include/${target}/${path})
        # A relative path keeps the compiler cache valid across clones of the project.
        get_filename_component(forwarder_dir ${forwarder} DIRECTORY)
        file(RELATIVE_PATH from_forwarder ${forwarder_dir} ${header})
        file(CONFIGURE OUTPUT ${forwarder} CONTENT "#include \"${from_forwarder}\"\n" @ONLY)
        get_filename_component(dir ${header} DIRECTORY)
        list(APPEND registration_dirs ${dir})
    endforeach()
    list(REMOVE_DUPLICATES registration_dirs)
    set_source_files_properties(
        ${CMAKE_CURRENT_BINARY_DIR}/${target}_qmltyperegistrations.cpp
        TARGET_DIRECTORY ${target}
        PROPERTIES INCLUDE_DIRECTORIES "${registration_dirs}")
endfunction()

function(olvista_area_qml target)
    qt_target_qml_sources(${target} QML_FILES ${ARGN})
endfunction()

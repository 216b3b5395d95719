# A release build talks to its server over https only: plain http is for a development server on
# this machine. Run as a script (cmake -DURL=... -DBUILD_TYPE=... -P) it checks one pair.
function(olvista_check_base_url url build_type)
    if(build_type STREQUAL "Debug")
        return()
    endif()
    string(REGEX MATCH "^([A-Za-z][A-Za-z0-9+.-]*)://(\\[[^]]*\\]|[^/:?#]*)" origin "${url}")
    string(TOLOWER "${CMAKE_MATCH_1}" scheme)
    string(TOLOWER "${CMAKE_MATCH_2}" host)
    if(NOT origin)
        message(FATAL_ERROR "OLVISTA_BASE_URL \"${url}\" is not an absolute URL.")
    endif()
    if(scheme STREQUAL "https" AND NOT host STREQUAL "")
        return()
    endif()
    if(host MATCHES "^(localhost|127\\.[0-9]+\\.[0-9]+\\.[0-9]+|\\[::1\\])$")
        return()
    endif()
    message(FATAL_ERROR "OLVISTA_BASE_URL \"${url}\" is not https: a ${build_type} build "
        "(any type but Debug) talks to a server elsewhere over https only; plain http is "
        "accepted for a server on this machine (localhost, 127.x.x.x, [::1]).")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    olvista_check_base_url("${URL}" "${BUILD_TYPE}")
endif()

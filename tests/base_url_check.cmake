# Which server addresses a build accepts at configure time.
set(base_url_cases
    "accepted|Release|https://api.example.org"
    "accepted|Release|https://api.example.org:8443/v1"
    "accepted|Release|http://127.0.0.1:8765"
    "accepted|Release|http://localhost:8765"
    "accepted|RelWithDebInfo|http://[::1]:8765/"
    "accepted|Debug|http://192.168.1.5:8765"
    "refused|Release|http://192.168.1.5:8765"
    "refused|Release|http://api.example.org"
    "refused|MinSizeRel|http://127.0.0.1.example.org"
    "refused||http://api.example.org"
    "refused|Release|ws://api.example.org"
    "refused|Release|api.example.org")
set(case_number 0)
foreach(case IN LISTS base_url_cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 outcome)
    list(GET fields 1 build_type)
    list(GET fields 2 url)
    math(EXPR case_number "${case_number} + 1")
    set(name base_url_${outcome}_${case_number})
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DURL=${url} -DBUILD_TYPE=${build_type}
        -P ${PROJECT_SOURCE_DIR}/cmake/base_url_check.cmake)
    if(outcome STREQUAL "refused")
        set_tests_properties(${name} PROPERTIES
            PASS_REGULAR_EXPRESSION "OLVISTA_BASE_URL \"[^\"]*\" is not")
    endif()
endforeach()

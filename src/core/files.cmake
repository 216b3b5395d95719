target_sources(olvista_lib PRIVATE
    core/json.h
    core/waiter_queue.h
    core/logging.h core/logging.cpp
    core/change.h
    core/storage/secure_store.h
    core/storage/async_mutex.h
    core/storage/memory_store.h core/storage/memory_store.cpp
    core/storage/keychain_store.h core/storage/keychain_store.cpp
    core/storage/session_storage.h core/storage/session_storage.cpp
    core/http/logout_controller.h core/http/logout_controller.cpp
    core/http/request_error.h core/http/request_error.cpp
    core/http/failure_text.h core/http/failure_text.cpp
    core/http/http_client.h core/http/http_client.cpp
    core/http/api_client.h core/http/api_client.cpp
    core/router.h core/router.cpp
    core/theme.h core/theme.cpp
    core/view/busy_action.h
    core/view/enter_key.h core/view/enter_key.cpp
    core/view/set_if_changed.h
    core/view/awaited_answer.h
    core/ws_client.h core/ws_client.cpp
    core/ws_event.h core/ws_event.cpp
)
target_include_directories(olvista_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/view)

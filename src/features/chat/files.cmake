target_sources(olvista_lib PRIVATE
    features/chat/instant.h features/chat/instant.cpp
    features/chat/chat_message.h features/chat/chat_message.cpp
    features/chat/message_list.h features/chat/message_list.cpp
    features/chat/chat_state.h features/chat/chat_state.cpp
    features/chat/chat_controller.h features/chat/chat_controller.cpp
    features/chat/chat_family.h features/chat/chat_family.cpp
    features/chat/message_list_model.h features/chat/message_list_model.cpp
)

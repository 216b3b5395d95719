target_sources(olvista_lib PRIVATE
    features/chats/chat_row.h features/chats/chat_row.cpp
    features/chats/chats_list_model.h features/chats/chats_list_model.cpp
    features/chats/member_list.h features/chats/member_list.cpp
    features/chats/chats_list_screen.h features/chats/chats_list_screen.cpp
    features/chats/new_chat_flows.cpp
)
qt_target_qml_sources(olvista_lib QML_FILES
    features/chats/ChatsListScreen.qml
    features/chats/ChatListRow.qml
    features/chats/NewChatSheet.qml
    features/chats/NewChatDialog.qml
    features/chats/NewGroupDialog.qml
)
target_include_directories(olvista_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR})

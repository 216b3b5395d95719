target_sources(olvista_lib PRIVATE
    features/chat/instant.h features/chat/instant.cpp
    features/chat/chat_message.h features/chat/chat_message.cpp
    features/chat/message_list.h features/chat/message_list.cpp
    features/chat/chat_state.h features/chat/chat_state.cpp
    features/chat/message_merge.h features/chat/message_merge.cpp
    features/chat/recording_file.h features/chat/recording_file.cpp
    features/chat/chat_outbox.h features/chat/chat_outbox.cpp
    features/chat/chat_controller.h features/chat/chat_controller.cpp
    features/chat/chat_family.h features/chat/chat_family.cpp
    features/chat/message_list_model.h features/chat/message_list_model.cpp
    features/chat/chat_format.h features/chat/chat_format.cpp
    features/chat/voice_encoder.h features/chat/voice_encoder.cpp
    features/chat/voice_capture.h features/chat/voice_capture.cpp
    features/chat/voice_recorder.h features/chat/voice_recorder.cpp
    features/chat/voice_note_recording.h features/chat/voice_note_recording.cpp
    features/chat/voice_player.h features/chat/voice_player.cpp
    features/chat/chat_screen.h features/chat/chat_screen.cpp
)
qt_target_qml_sources(olvista_lib QML_FILES
    features/chat/ChatScreen.qml
    features/chat/BubbleFrame.qml
    features/chat/MessageBubble.qml
    features/chat/VoiceBubble.qml
    features/chat/VoicePlayer.qml
    features/chat/TypingIndicator.qml
    features/chat/ChannelReadOnlyNotice.qml
    features/chat/MessageInputBar.qml
    features/chat/RecordingBar.qml
    features/chat/ChatHeader.qml
    features/chat/MessageList.qml
    features/chat/UnsentActions.qml
)
target_include_directories(olvista_lib PRIVATE ${CMAKE_CURRENT_LIST_DIR})

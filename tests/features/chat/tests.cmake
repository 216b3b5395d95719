olvista_add_test(test_chat_message features/chat/test_chat_message.cpp)
olvista_add_test(test_message_list_model features/chat/test_message_list_model.cpp features/chat/message_rows.h)
olvista_add_test(test_chat_controller features/chat/test_chat_controller.cpp features/chat/chat_fixture.h features/chat/message_rows.h)
olvista_add_test(test_chat_end_to_end features/chat/test_chat_end_to_end.cpp)
target_link_libraries(test_chat_end_to_end PRIVATE olvista_server_test_support)
olvista_add_test(test_message_list features/chat/test_message_list.cpp)
olvista_add_test(test_chat_format features/chat/test_chat_format.cpp)
olvista_add_test(test_chat_view_model features/chat/test_chat_view_model.cpp features/chat/chat_fixture.h
    features/chat/chat_view_model_fixture.h features/chat/message_rows.h)
olvista_add_test(test_chat_screen_view features/chat/test_chat_screen_view.cpp
    features/chat/chat_fixture.h features/chat/recording_wait.h support/app_fixture.h)
# Records from the fake microphone of scripts/session-services.sh; skipped without it.
olvista_add_test(test_voice_recording features/chat/test_voice_recording.cpp
    features/chat/chat_fixture.h features/chat/chat_view_model_fixture.h
    features/chat/recording_wait.h features/chat/voice_file.h)
target_link_libraries(test_voice_recording PRIVATE PkgConfig::FFMPEG)
olvista_add_test(test_voice_playback features/chat/test_voice_playback.cpp)
target_link_libraries(test_voice_playback PRIVATE olvista_server_test_support Qt6::Multimedia)
olvista_add_test(test_chat_screen_end_to_end features/chat/test_chat_screen_end_to_end.cpp)
target_link_libraries(test_chat_screen_end_to_end PRIVATE olvista_server_test_support)
olvista_add_test(test_recording_file features/chat/test_recording_file.cpp)
# Sends through a relay the tests stop, hold or cut, against the reference server, with a local
# store in a temporary folder.
olvista_add_test(test_chat_outbox features/chat/test_chat_outbox.cpp)
target_link_libraries(test_chat_outbox PRIVATE olvista_server_test_support)

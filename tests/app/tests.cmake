olvista_add_test(test_startup app/test_startup.cpp)
# The root view's test sees only the DejaVu fonts, so the icon font it finds must be the one the
# program embeds, not one installed on this machine.
set(olvista_plain_fonts_conf ${CMAKE_CURRENT_BINARY_DIR}/fonts-without-icons.conf)
file(WRITE ${olvista_plain_fonts_conf} "<?xml version=\"1.0\"?>
<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>${CMAKE_CURRENT_BINARY_DIR}/fontconfig-cache</cachedir>
</fontconfig>
")
set_property(TEST test_startup APPEND PROPERTY ENVIRONMENT "FONTCONFIG_FILE=${olvista_plain_fonts_conf}")
olvista_add_test(test_theme app/test_theme.cpp)
olvista_add_test(test_sign_out_watch app/test_sign_out_watch.cpp)
olvista_add_test(test_app_identity app/test_app_identity.cpp)
olvista_add_test(test_window_placement app/test_window_placement.cpp)
olvista_add_test(test_single_instance app/test_single_instance.cpp)
olvista_add_test(test_text_cursor app/test_text_cursor.cpp support/app_fixture.h)

# Two starts of the real client on a virtual display show one window.
add_test(NAME single_instance_window
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/single_instance_window.sh $<TARGET_FILE:olvista>)
set_tests_properties(single_instance_window PROPERTIES TIMEOUT 120)
olvista_add_test(test_pane_layout app/test_pane_layout.cpp)
# The whole program against the reference server, in a narrow and a wide window.
olvista_add_test(test_two_panes app/test_two_panes.cpp support/app_fixture.h)
target_link_libraries(test_two_panes PRIVATE olvista_server_test_support)
# Outside text in every view that shows it, against a scripted server.
olvista_add_test(test_outside_text app/test_outside_text.cpp support/app_fixture.h)
olvista_add_test(test_translated_texts app/test_translated_texts.cpp)
# A fake notification service on the session bus of scripts/session-services.sh and the reference
# server.
olvista_add_test(test_message_nudge app/test_message_nudge.cpp)
target_link_libraries(test_message_nudge PRIVATE olvista_server_test_support Qt6::DBus)

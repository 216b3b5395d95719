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

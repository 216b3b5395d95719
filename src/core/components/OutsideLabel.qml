import QtQuick

// Text that comes from the server or another person. Drawn as written: a tag in it is shown, not
// followed, so it can neither restyle the view nor make it fetch anything.
AppLabel {
    textFormat: Text.PlainText
}

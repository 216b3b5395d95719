import QtQuick
import QtQuick.Layouts
import Olvista.Core

// A text field as a form shows it: its label above, a hint inside, an optional fixed prefix
// that is drawn but never part of the text, and below it the error (or a helper line) with an
// optional character counter.
ColumnLayout {
    id: formField

    property string label
    property string hint
    property string helperText
    property string errorText
    property string prefix
    // Zero means no limit and no counter.
    property int maximumLength: 0
    property alias text: input.text
    readonly property alias field: input
    // Like the label of a filled field, the prefix appears once the field is in use.
    readonly property bool prefixShown: prefix.length > 0 && (input.activeFocus || input.length > 0)

    // The user changed the text (typing, pasting, deleting).
    signal edited(string text)
    signal accepted()

    spacing: 6

    AppLabel {
        text: formField.label
        color: input.activeFocus ? Theme.current.primary : Theme.current.onSurfaceVariant
        font.pixelSize: Theme.type.labelMedium
        Accessible.ignored: true
    }

    AppTextField {
        id: input

        Layout.fillWidth: true
        label: formField.label
        // A hint that starts with the prefix continues it rather than repeating it.
        placeholderText: formField.prefixShown && formField.hint.startsWith(formField.prefix)
                         ? formField.hint.substring(formField.prefix.length) : formField.hint
        errorText: formField.errorText
        maximumLength: formField.maximumLength > 0 ? formField.maximumLength : 32767
        leftPadding: formField.prefixShown ? 16 + prefixLabel.implicitWidth + 2 : 16
        Accessible.description: formField.errorText.length > 0 ? formField.errorText
                                                                : formField.helperText
        onTextEdited: formField.edited(text)
        onAccepted: formField.accepted()

        AppLabel {
            id: prefixLabel

            x: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: formField.prefixShown
            text: formField.prefix
            font: input.font
            color: Theme.current.onSurfaceVariant
            Accessible.ignored: true
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        visible: formField.errorText.length > 0 || formField.helperText.length > 0
                 || formField.maximumLength > 0
        spacing: 12

        OutsideLabel {
            objectName: "supportingText"
            Layout.fillWidth: true
            text: formField.errorText.length > 0 ? formField.errorText : formField.helperText
            color: formField.errorText.length > 0 ? Theme.current.error
                                                  : Theme.current.onSurfaceVariant
            font.pixelSize: Theme.type.bodySmall
            wrapMode: Text.Wrap
            Accessible.role: formField.errorText.length > 0 ? Accessible.AlertMessage
                                                            : Accessible.StaticText
        }
        AppLabel {
            visible: formField.maximumLength > 0
            text: input.length + "/" + formField.maximumLength
            color: Theme.current.onSurfaceVariant
            font.pixelSize: Theme.type.bodySmall
            Layout.alignment: Qt.AlignTop
        }
    }
}

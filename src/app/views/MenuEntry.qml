import QtQuick
import QtQuick.Controls.Basic

// A menu item that shows its keyboard shortcut on the right. The shortcuts
// themselves are application-wide Shortcut items in the main window, so they
// work in every window of the program.
MenuItem {
    id: entry
    property string hint: ""
    contentItem: Item {
        implicitWidth: label.implicitWidth + hintLabel.implicitWidth + 40
        implicitHeight: label.implicitHeight
        Text {
            id: label
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            font: entry.font
            color: entry.enabled ? RadioTheme.text : RadioTheme.mutedText
        }
        Text {
            id: hintLabel
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: entry.hint
            font.pixelSize: entry.font.pixelSize - 1
            color: RadioTheme.mutedText
        }
    }
}

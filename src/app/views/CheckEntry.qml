import QtQuick
import QtQuick.Controls.Basic

// A menu item for a choice or a setting: a tick on the left while `ticked`.
// The tick follows the model, never the click, so a choice picked twice
// stays picked.
MenuItem {
    id: entry
    property bool ticked: false
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: ticked
    contentItem: Row {
        spacing: 8
        Item {
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            SymbolIcon {
                anchors.centerIn: parent
                visible: entry.ticked
                symbol: Symbols.tick
                size: 16
                color: entry.enabled ? RadioTheme.text : RadioTheme.mutedText
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            font: entry.font
            color: entry.enabled ? RadioTheme.text : RadioTheme.mutedText
        }
    }
}

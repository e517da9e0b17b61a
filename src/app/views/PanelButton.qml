import QtQuick
import QtQuick.Controls.Basic

// The windows' text button: rounded, quiet by default, system blue when
// prominent (the default action), or without a frame when flat.
Button {
    id: button
    property bool prominent: false
    property color textColor: prominent ? "white" : RadioTheme.text
    focusPolicy: Qt.TabFocus
    leftPadding: 14
    rightPadding: 14
    topPadding: 8
    bottomPadding: 8
    font.pixelSize: 13
    font.weight: prominent ? Font.DemiBold : Font.Medium
    icon.color: textColor

    contentItem: Row {
        spacing: 6
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon.name !== ""
            symbol: button.icon.name
            size: 16
            color: button.icon.color
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            font: button.font
            color: button.textColor
            opacity: button.enabled ? 1 : 0.45
        }
    }
    background: Rectangle {
        implicitHeight: 32
        radius: 8
        color: button.prominent ? Qt.darker(RadioTheme.systemBlue, button.down ? 1.25 : 1.0)
                                : (button.flat ? (button.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent")
                                               : Qt.rgba(1, 1, 1, button.down ? 0.16 : (button.hovered ? 0.12 : 0.08)))
        opacity: button.enabled ? 1 : 0.5
        border.width: button.visualFocus ? 1.5 : (button.flat || button.prominent ? 0 : 1)
        border.color: button.visualFocus ? RadioTheme.systemBlue : RadioTheme.hairline
    }
}

import QtQuick
import QtQuick.Controls.Basic

// A symbol without a frame; a soft circle shows under the pointer.
ToolButton {
    id: button
    property var symbol
    property real symbolSize: 20
    property string label: ""
    focusPolicy: Qt.NoFocus
    Accessible.name: label
    ToolTip.visible: hovered && label !== ""
    ToolTip.text: label
    ToolTip.delay: 600
    implicitWidth: symbolSize + 20
    implicitHeight: symbolSize + 20
    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            symbol: button.symbol
            size: button.symbolSize
            color: RadioTheme.text
            opacity: button.enabled ? 1 : 0.35
        }
    }
    background: Rectangle {
        radius: width / 2
        color: button.down ? Qt.rgba(1, 1, 1, 0.14) : (button.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent")
    }
}

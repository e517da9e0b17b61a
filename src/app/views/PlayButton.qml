import QtQuick
import QtQuick.Controls.Basic

// The round play and pause button: a blue gradient disc with a white
// symbol, a soft glow, and 75 % opacity while pressed.
AbstractButton {
    id: button
    required property var model
    property real size: 62
    objectName: "macPlayPause"
    implicitWidth: size
    implicitHeight: size
    enabled: model.canPlay
    opacity: pressed ? 0.75 : (enabled ? 1 : 0.45)
    focusPolicy: Qt.NoFocus
    readonly property string label: model.wantsPlayback ? "Призупинити ефір" : "Слухати ефір"
    Accessible.name: label
    ToolTip.visible: hovered
    ToolTip.text: label
    ToolTip.delay: 600
    onClicked: model.togglePlayback()

    background: Item {
        // The glow: soft rings of system blue around the disc.
        Repeater {
            model: 3
            Rectangle {
                required property int index
                anchors.centerIn: parent
                width: button.size + 8 + index * 8
                height: width
                radius: width / 2
                color: Qt.rgba(0.04, 0.52, 1.0, 0.07 - index * 0.02)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            gradient: Gradient {
                orientation: Gradient.Vertical
                GradientStop { position: 0; color: RadioTheme.playTop }
                GradientStop { position: 1; color: RadioTheme.playBottom }
            }
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.35)
        }
    }
    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            // The play triangle looks centred a little to the right.
            anchors.horizontalCenterOffset: button.model.wantsPlayback ? 0 : button.size * 0.03
            symbol: button.model.wantsPlayback ? Symbols.pause : Symbols.play
            size: button.size * 0.32
            color: "white"
        }
    }
}

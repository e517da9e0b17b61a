import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Mute button and volume slider over the model's volume.
RowLayout {
    id: control
    required property var model
    property real sliderWidth: 110
    spacing: 8
    readonly property bool muted: model.volume === 0

    IconButton {
        objectName: "muteButton"
        symbol: control.muted ? Symbols.speakerMuted : Symbols.speaker
        symbolSize: 18
        label: control.muted ? "Увімкнути звук" : "Вимкнути звук"
        Accessible.name: "Увімкнути або вимкнути звук"
        onClicked: control.model.toggleMute()
    }
    Slider {
        id: slider
        objectName: "volumeSlider"
        Layout.preferredWidth: control.sliderWidth
        from: 0
        to: 1
        value: control.model.volume
        focusPolicy: Qt.NoFocus
        onMoved: control.model.volume = value
        Accessible.name: "Гучність"
        // Truncated, not rounded: 0.555 reads as 55.
        readonly property string spokenValue: Math.floor(control.model.volume * 100) + " відсотків"
        Accessible.description: spokenValue
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.14)
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: RadioTheme.accent
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 14
            height: 14
            radius: 7
            color: "white"
        }
    }
}

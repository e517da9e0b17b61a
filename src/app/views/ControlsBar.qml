import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Previous, play and next, the recently played songs, the volume and the
// stream quality.
Rectangle {
    id: bar
    required property var model
    property var clipboard: null
    signal linkRequested(url address)
    color: Qt.rgba(0.07, 0.11, 0.18, 0.4)
    implicitHeight: 95

    component StepButton: IconButton {
        property int offset
        enabled: bar.model.canStep
        symbolSize: 22
        onClicked: bar.model.playback.step(offset)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        spacing: 12

        StepButton {
            objectName: "previousStation"
            label: "Попередня станція"
            offset: -1
            symbol: Symbols.previous
        }
        PlayButton {
            model: bar.model
            size: 62
        }
        StepButton {
            objectName: "nextStation"
            label: "Наступна станція"
            offset: 1
            symbol: Symbols.next
        }
        Item { Layout.fillWidth: true }
        IconButton {
            id: recentButton
            objectName: "recentTracksButton"
            label: "Нещодавно звучали"
            symbol: Symbols.recentTracks
            symbolSize: 20
            checkable: true
            checked: recentPopup.visible
            onClicked: recentPopup.visible ? recentPopup.close() : recentPopup.open()
            RecentTracksPopup {
                id: recentPopup
                model: bar.model
                clipboard: bar.clipboard
                x: recentButton.width / 2 - width / 2
                y: -height - 10
                onLinkRequested: (address) => bar.linkRequested(address)
            }
        }
        VolumeControl {
            model: bar.model
            sliderWidth: 110
        }
        Item { implicitWidth: 12 }
        RowLayout {
            spacing: 10
            Rectangle {
                implicitWidth: 42
                implicitHeight: 42
                radius: 12
                color: Qt.rgba(0.37, 0.79, 1.0, 0.09)
                SymbolIcon {
                    anchors.centerIn: parent
                    symbol: Symbols.antenna
                    size: 23
                    color: RadioTheme.accent
                }
            }
            ColumnLayout {
                spacing: 4
                Text {
                    text: "Якість потоку"
                    color: RadioTheme.mutedText
                    font.pixelSize: 11
                }
                Text {
                    objectName: "quality"
                    text: bar.model.qualityText
                    color: RadioTheme.text
                    font.pixelSize: 14
                }
            }
        }
    }
}

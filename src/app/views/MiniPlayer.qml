import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Orvanta.Items

// The window "mini": what is on air, play and pause, the spectrum and the
// volume, in a fixed 485 × 211 window.
Window {
    id: mini
    required property var model
    required property var shell
    // Not used here; every window takes the same properties.
    property var clipboard: null
    property var spectrum: null
    property bool reduceMotion: false

    objectName: "mini"
    title: "Orvanta Radio — Мініплеєр"
    width: 485
    height: 211
    minimumWidth: 485
    maximumWidth: 485
    minimumHeight: 211
    maximumHeight: 211
    color: RadioTheme.backgroundDeep

    BackgroundGradient { anchors.fill: parent }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            color: RadioTheme.bar
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 6
                BrandMark {
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                }
                Text {
                    text: "Orvanta Radio"
                    color: RadioTheme.text
                    font.pixelSize: 13
                    font.weight: Font.Bold
                }
                Item { Layout.fillWidth: true }
                IconButton {
                    objectName: "openMainWindow"
                    symbol: Symbols.mainWindow
                    symbolSize: 16
                    label: "Відкрити головне вікно"
                    onClicked: mini.shell.showMainWindow()
                }
            }
        }
        Hairline { Layout.fillWidth: true }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 18
            RowLayout {
                spacing: 15
                RoundedPicture {
                    Layout.preferredWidth: 78
                    Layout.preferredHeight: 78
                    pictures: mini.model.pictures
                    address: mini.model.artworkAddress
                    radius: 10
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 5
                    Text {
                        Layout.fillWidth: true
                        text: mini.model.title
                        color: RadioTheme.text
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    Text {
                        Layout.fillWidth: true
                        text: mini.model.subtitle
                        color: RadioTheme.mutedText
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                    Row {
                        objectName: "miniStatus"
                        spacing: 5
                        Text {
                            text: mini.model.displayStation.id !== "" ? mini.model.displayStation.title : "Orvanta Radio"
                            color: RadioTheme.accent
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                        }
                        Text {
                            objectName: "miniBullet"
                            text: "•"
                            color: mini.model.isPlaying ? Qt.rgba(1, 0.23, 0.19, 0.8) : RadioTheme.mutedText
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                        }
                        Text {
                            text: mini.model.statusText
                            color: RadioTheme.mutedText
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                        }
                    }
                }
                PlayButton {
                    model: mini.model
                    size: 46
                }
            }
            RowLayout {
                spacing: 16
                SpectrumView {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 24
                    source: mini.spectrum
                    active: mini.model.isPlaying && mini.visible
                    reduceMotion: mini.reduceMotion
                }
                VolumeControl {
                    model: mini.model
                    sliderWidth: 72
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}

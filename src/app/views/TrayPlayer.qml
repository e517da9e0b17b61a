import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Orvanta.Items

// The tray's player: a frameless popup next to the tray icon with what is on
// air, the volume and every station. It closes when it loses focus or on
// Escape. Edits and deletions happen in the main window, which comes forward
// when a row asks for them.
Window {
    id: tray
    required property var model
    required property var shell
    required property var clipboard
    property var spectrum: null
    property bool reduceMotion: false

    objectName: "tray"
    title: "Orvanta Radio"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 380
    height: content.implicitHeight + 36
    color: RadioTheme.backgroundDeep

    onActiveChanged: if (!active && visible) close()

    // The list grows with the stations up to five rows, then scrolls.
    readonly property real listHeight: Math.min(46 * model.playback.visibleStations.count, 230)

    Connections {
        target: tray.model
        function onShowsEditorChanged() {
            if (tray.model.showsEditor)
                tray.shell.showMainWindow();
        }
        function onPendingDeletionChanged() {
            if (tray.model.pendingDeletion)
                tray.shell.showMainWindow();
        }
    }

    BackgroundGradient { anchors.fill: parent }
    Item {
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: tray.close()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 18
        spacing: 17

        RowLayout {
            spacing: 8
            BrandMark {
                Layout.preferredWidth: 25
                Layout.preferredHeight: 25
                animated: true
                reduceMotion: tray.reduceMotion
            }
            Text {
                text: "Orvanta Radio"
                color: RadioTheme.text
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Item { Layout.fillWidth: true }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: card.implicitHeight + 20
            radius: 12
            color: Qt.rgba(0.37, 0.79, 1.0, 0.055)
            border.width: 1
            border.color: RadioTheme.hairline
            RowLayout {
                id: card
                anchors.fill: parent
                anchors.margins: 10
                spacing: 12
                RoundedPicture {
                    Layout.preferredWidth: 62
                    Layout.preferredHeight: 62
                    pictures: tray.model.pictures
                    address: tray.model.artworkAddress
                    radius: 8
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 5
                    Text {
                        Layout.fillWidth: true
                        text: tray.model.title
                        color: RadioTheme.text
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        Layout.fillWidth: true
                        text: tray.model.subtitle
                        color: RadioTheme.mutedText
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "trayStation"
                        Layout.fillWidth: true
                        text: tray.model.displayStation.id !== "" ? tray.model.displayStation.title : ""
                        color: RadioTheme.accent
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                }
                PlayButton {
                    model: tray.model
                    size: 38
                }
            }
        }

        VolumeControl {
            model: tray.model
            sliderWidth: 250
        }
        Hairline { Layout.fillWidth: true }

        ColumnLayout {
            spacing: 6
            Text {
                leftPadding: 5
                text: "Станції"
                color: RadioTheme.mutedText
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            ListView {
                id: stations
                objectName: "trayStations"
                Layout.fillWidth: true
                Layout.preferredHeight: tray.listHeight
                clip: true
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                model: tray.model.playback.visibleStations
                ScrollBar.vertical: ScrollBar {
                    policy: stations.contentHeight > stations.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
                delegate: StationRow {
                    width: stations.width
                    height: 44
                    model: tray.model
                    clipboard: tray.clipboard
                    compact: true
                    onEditRequested: id => tray.model.editStation(id)
                    onDeleteRequested: id => tray.model.requestDeletionOf(id)
                }
            }
        }
        Hairline { Layout.fillWidth: true }

        PanelButton {
            objectName: "trayOpenMain"
            Layout.fillWidth: true
            flat: true
            text: "Відкрити головне вікно"
            icon.name: Symbols.mainWindow
            font.pixelSize: 14
            font.weight: Font.DemiBold
            onClicked: {
                tray.close();
                tray.shell.showMainWindow();
            }
        }
    }
}

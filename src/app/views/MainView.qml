import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The main window's content: a top bar, the station column on the left and
// the player on the right; the station editor over it while it is shown.
Item {
    id: view
    required property var model
    required property var clipboard
    property bool reduceMotion: false
    property var spectrum: null
    property bool hasMiniPlayer: false
    signal miniPlayerRequested()
    // A web page to open (a song's page in a store).
    signal linkRequested(url address)

    BackgroundGradient { anchors.fill: parent }

    ColumnLayout {
        id: content
        anchors.fill: parent
        spacing: 0
        enabled: !view.model.showsEditor
        Accessible.ignored: view.model.showsEditor

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            color: RadioTheme.bar
            Text {
                anchors.centerIn: parent
                text: "Orvanta Radio"
                color: RadioTheme.mutedText
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            PanelButton {
                objectName: "showMiniPlayer"
                visible: view.hasMiniPlayer
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                text: "Мініплеєр"
                icon.name: Symbols.miniPlayer
                flat: true
                focusPolicy: Qt.NoFocus
                ToolTip.visible: hovered
                ToolTip.text: "Відкрити мініплеєр (Ctrl+Shift+M)"
                ToolTip.delay: 600
                onClicked: view.miniPlayerRequested()
            }
        }
        Hairline { Layout.fillWidth: true }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            StationColumn {
                Layout.preferredWidth: 274
                Layout.fillHeight: true
                model: view.model
                clipboard: view.clipboard
                reduceMotion: view.reduceMotion
            }
            Hairline {
                vertical: true
                Layout.fillHeight: true
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0
                PlayerArea {
                    objectName: "playerArea"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    model: view.model
                    spectrum: view.spectrum
                    reduceMotion: view.reduceMotion
                }
                Hairline { Layout.fillWidth: true }
                ControlsBar {
                    Layout.fillWidth: true
                    model: view.model
                    clipboard: view.clipboard
                    onLinkRequested: (address) => view.linkRequested(address)
                }
            }
        }
    }

    // The station editor, made afresh each time it is shown.
    Loader {
        anchors.fill: parent
        focus: active
        active: view.model.showsEditor
        sourceComponent: EditorOverlay {
            model: view.model
        }
    }

    DeleteConfirmation {
        model: view.model
    }
}

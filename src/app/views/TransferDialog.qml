import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts

// "Імпортувати станції…" and "Експортувати станції…": the file dialogs, and
// the summary of what was added or written, with every passed-over entry
// and its reason. `files` is the model's stationFiles.
Item {
    id: transfer
    required property var files

    function startImport() { importDialog.open(); }
    function startExport() { exportDialog.open(); }

    FileDialog {
        id: importDialog
        objectName: "importFileDialog"
        title: "Імпортувати станції"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Плейлисти (*.m3u *.m3u8 *.pls *.xspf)", "Усі файли (*)"]
        onAccepted: {
            transfer.files.importFrom(selectedFile);
            summary.open();
        }
    }
    FileDialog {
        id: exportDialog
        objectName: "exportFileDialog"
        title: "Експортувати станції"
        fileMode: FileDialog.SaveFile
        defaultSuffix: "m3u8"
        nameFilters: ["Плейлист M3U8 (*.m3u8)"]
        onAccepted: {
            transfer.files.exportTo(selectedFile);
            summary.open();
        }
    }

    Dialog {
        id: summary
        objectName: "transferSummary"
        title: transfer.files.title
        modal: true
        anchors.centerIn: parent
        width: 460
        closePolicy: Popup.CloseOnEscape
        padding: 20
        topPadding: 8

        background: Rectangle {
            radius: 14
            color: RadioTheme.surface
            border.width: 1
            border.color: RadioTheme.hairline
        }
        header: Text {
            text: summary.title
            color: RadioTheme.text
            font.pixelSize: 16
            font.weight: Font.Bold
            padding: 20
            bottomPadding: 0
        }
        contentItem: ColumnLayout {
            spacing: 8
            Text {
                objectName: "transferHeadline"
                Layout.fillWidth: true
                text: transfer.files.summary
                color: RadioTheme.text
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(details.implicitHeight, 220)
                visible: transfer.files.details !== ""
                clip: true
                Text {
                    id: details
                    objectName: "transferDetails"
                    width: summary.availableWidth
                    text: transfer.files.details
                    color: RadioTheme.mutedText
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }
        footer: RowLayout {
            Item { Layout.fillWidth: true }
            PanelButton {
                objectName: "transferClose"
                Layout.rightMargin: 16
                Layout.bottomMargin: 16
                text: "Гаразд"
                prominent: true
                onClicked: summary.close()
            }
        }
    }
}

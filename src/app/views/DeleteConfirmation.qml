import QtQuick
import QtQuick.Controls.Basic

// Asks before a personal station is deleted; shown while the model has a
// station pending deletion.
Dialog {
    id: dialog
    required property var model
    objectName: "deleteConfirmation"
    title: "Видалити станцію?"
    modal: true
    anchors.centerIn: parent
    width: 380
    visible: model.pendingDeletion !== undefined && model.pendingDeletion !== null
    closePolicy: Popup.CloseOnEscape
    onRejected: model.cancelDeletion()
    onClosed: if (model.pendingDeletion) model.cancelDeletion()

    contentItem: Text {
        text: "Станція буде видалена лише з цього комп’ютера."
        color: RadioTheme.text
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
    padding: 20
    topPadding: 8
    background: Rectangle {
        radius: 14
        color: RadioTheme.surface
        border.width: 1
        border.color: RadioTheme.hairline
    }
    header: Text {
        text: dialog.title
        color: RadioTheme.text
        font.pixelSize: 16
        font.weight: Font.Bold
        padding: 20
        bottomPadding: 0
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        PanelButton {
            objectName: "confirmDeletion"
            text: "Видалити"
            textColor: RadioTheme.destructive
            onClicked: dialog.model.confirmDeletion()
        }
        PanelButton {
            objectName: "cancelDeletion"
            text: "Скасувати"
            onClicked: dialog.model.cancelDeletion()
        }
    }
}

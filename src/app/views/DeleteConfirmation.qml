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
    footer: DialogButtonBox {
        Button {
            objectName: "cancelDeletion"
            text: "Скасувати"
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "confirmDeletion"
            text: "Видалити"
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            palette.buttonText: RadioTheme.destructive
            onClicked: dialog.model.confirmDeletion()
        }
    }
}

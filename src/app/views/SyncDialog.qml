import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// "Синхронізація…": the WebDAV folder the personal stations are kept in step
// through, with the app password, a check of the connection, and what became
// of the last synchronisation. `settings` is the model's cloudSync.
Dialog {
    id: dialog
    required property var settings
    objectName: "syncDialog"
    title: "Синхронізація станцій"
    modal: true
    anchors.centerIn: parent
    width: 460
    closePolicy: Popup.CloseOnEscape
    padding: 20
    topPadding: 8

    onAboutToShow: {
        serverField.text = settings.server;
        userField.text = settings.user;
        passwordField.text = "";
    }

    component FieldLabel: Text {
        color: RadioTheme.mutedText
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
    component Field: TextField {
        id: field
        Layout.fillWidth: true
        font.pixelSize: 14
        padding: 10
        color: RadioTheme.text
        placeholderTextColor: RadioTheme.mutedText
        selectByMouse: true
        enabled: !dialog.settings.isBusy
        background: Rectangle {
            radius: 8
            color: Qt.rgba(0.025, 0.045, 0.08, 0.65)
            border.width: field.activeFocus ? 1.5 : 1
            border.color: field.activeFocus ? RadioTheme.systemBlue : RadioTheme.hairline
        }
    }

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

    contentItem: ColumnLayout {
        spacing: 8
        Text {
            Layout.fillWidth: true
            Layout.bottomMargin: 6
            text: "Ваші станції та їхні фото будуть однакові на всіх комп’ютерах, що користуються цією текою WebDAV (Nextcloud, ownCloud, NAS)."
            color: RadioTheme.mutedText
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        FieldLabel { text: "Адреса теки на сервері" }
        Field {
            id: serverField
            objectName: "syncServer"
            placeholderText: "https://cloud.example.com/remote.php/dav/files/ім’я/"
        }
        FieldLabel { text: "Ім’я користувача" }
        Field { id: userField; objectName: "syncUser" }
        FieldLabel { text: "Пароль застосунку" }
        Field {
            id: passwordField
            objectName: "syncPassword"
            echoMode: TextInput.Password
            placeholderText: dialog.settings.isConfigured ? "збережено у сховищі паролів" : ""
        }
        Text {
            objectName: "syncMessage"
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: text !== ""
            text: dialog.settings.isBusy ? "Зачекайте…" : dialog.settings.message
            color: dialog.settings.messageIsError ? RadioTheme.destructive : RadioTheme.text
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "syncState"
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: {
                if (!dialog.settings.isConfigured)
                    return "Синхронізацію вимкнено.";
                if (dialog.settings.lastError !== "")
                    return "Остання спроба не вдалася: " + dialog.settings.lastError;
                if (dialog.settings.lastSuccess !== "")
                    return "Востаннє синхронізовано " + dialog.settings.lastSuccess + ".";
                return "Ще не синхронізовано.";
            }
            color: RadioTheme.mutedText
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }

    footer: RowLayout {
        spacing: 8
        PanelButton {
            objectName: "syncDisable"
            Layout.leftMargin: 16
            Layout.bottomMargin: 16
            text: "Вимкнути синхронізацію"
            textColor: RadioTheme.destructive
            enabled: dialog.settings.isConfigured && !dialog.settings.isBusy
            onClicked: dialog.settings.disable()
        }
        Item { Layout.fillWidth: true }
        PanelButton {
            objectName: "syncCheck"
            Layout.bottomMargin: 16
            text: "Перевірити"
            enabled: !dialog.settings.isBusy
            onClicked: dialog.settings.check(serverField.text, userField.text, passwordField.text)
        }
        PanelButton {
            objectName: "syncSave"
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            text: "Зберегти"
            prominent: true
            enabled: !dialog.settings.isBusy && serverField.text !== "" && userField.text !== ""
                     && passwordField.text !== ""
            onClicked: dialog.settings.save(serverField.text, userField.text, passwordField.text)
        }
    }
}

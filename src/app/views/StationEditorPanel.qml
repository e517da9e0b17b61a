import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Orvanta.Items

// Adding or editing a personal station: a name, a stream address and an
// optional photo. The state and the save live in the model's editor; this
// panel only shows them. Return saves, Escape cancels.
FocusScope {
    id: panel
    required property var model
    readonly property var editor: model.editor
    // The station directory's search; null when the program has none.
    readonly property var search: editor ? editor.directory : null
    implicitWidth: 500
    implicitHeight: form.implicitHeight + 56

    // The name field takes the keyboard as soon as the panel shows.
    Component.onCompleted: nameField.forceActiveFocus()

    Keys.onEscapePressed: if (editor && !editor.isSaving) editor.cancel()
    Keys.onReturnPressed: if (editor && editor.canSave) editor.save()
    Keys.onEnterPressed: if (editor && editor.canSave) editor.save()

    component FieldLabel: Text {
        color: RadioTheme.mutedText
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    component Field: TextField {
        id: field
        Layout.fillWidth: true
        font.pixelSize: 15
        padding: 13
        color: RadioTheme.text
        placeholderTextColor: RadioTheme.mutedText
        selectByMouse: true
        background: Rectangle {
            radius: 10
            color: Qt.rgba(0.025, 0.045, 0.08, 0.65)
            border.width: field.activeFocus ? 1.5 : 1
            border.color: field.activeFocus ? RadioTheme.systemBlue : RadioTheme.hairline
        }
    }

    ColumnLayout {
        id: form
        anchors.fill: parent
        anchors.margins: 28
        spacing: 18

        RowLayout {
            spacing: 14
            Layout.bottomMargin: 2
            Rectangle {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Layout.alignment: Qt.AlignTop
                radius: 12
                color: Qt.rgba(0.37, 0.79, 1.0, 0.1)
                border.width: 1
                border.color: Qt.rgba(0.37, 0.79, 1.0, 0.22)
                SymbolIcon {
                    anchors.centerIn: parent
                    symbol: Symbols.antenna
                    size: 26
                    color: RadioTheme.accent
                }
            }
            ColumnLayout {
                spacing: 5
                Text {
                    objectName: "editorTitle"
                    text: (panel.editor?.titleText ?? "")
                    color: RadioTheme.text
                    font.pixelSize: 25
                    font.weight: Font.Bold
                    font.letterSpacing: -0.5
                }
                Text {
                    text: "Станція з’явиться в розділі «Мої станції»."
                    color: RadioTheme.text
                    opacity: 0.85
                    font.pixelSize: 13
                }
            }
        }

        DirectorySearchBlock {
            Layout.fillWidth: true
            z: 2
            visible: panel.search !== null
            search: panel.search
        }

        ColumnLayout {
            spacing: 8
            FieldLabel { text: "Назва станції" }
            Field {
                id: nameField
                objectName: "nameField"
                focus: true
                placeholderText: "Наприклад, Night Jazz"
                text: (panel.editor?.name ?? "")
                onTextEdited: panel.editor.name = text
            }
        }

        ColumnLayout {
            spacing: 8
            FieldLabel { text: "Посилання на потік" }
            Field {
                objectName: "addressField"
                leftPadding: 38
                placeholderText: "https://radio.example.com/live.mp3"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                text: (panel.editor?.address ?? "")
                onTextEdited: panel.editor.address = text
                SymbolIcon {
                    x: 13
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: Symbols.link
                    size: 16
                    color: RadioTheme.accent
                }
            }
            Text {
                text: "Пряма HTTPS-адреса аудіопотоку, наприклад MP3 або HLS."
                color: RadioTheme.mutedText
                font.pixelSize: 12
            }
            // A playlist link plays the stream it names.
            Text {
                objectName: "resolvedStream"
                Layout.fillWidth: true
                Layout.maximumWidth: 444
                visible: text !== ""
                text: (panel.editor?.resolvedStream ?? "") === ""
                      ? "" : "Відтворюється потік: " + panel.editor.resolvedStream
                color: RadioTheme.mutedText
                font.pixelSize: 12
                elide: Text.ElideMiddle
            }
        }

        RowLayout {
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 10
                color: Qt.rgba(0.37, 0.79, 1.0, 0.07)
                SymbolIcon {
                    anchors.centerIn: parent
                    visible: !(panel.editor?.hasPreview ?? false)
                    symbol: Symbols.photo
                    size: 18
                    color: RadioTheme.accent
                }
                RoundedPicture {
                    objectName: "photoPreview"
                    anchors.fill: parent
                    visible: (panel.editor?.hasPreview ?? false)
                    image: panel.editor?.preview
                    radius: 10
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: "Обкладинка"
                    color: RadioTheme.text
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "photoState"
                    text: (panel.editor?.photoStateText ?? "")
                    color: RadioTheme.mutedText
                    font.pixelSize: 12
                }
            }
            RowLayout {
                spacing: 4
                PanelButton {
                    objectName: "removePhoto"
                    visible: (panel.editor?.showsRemove ?? false)
                    text: "Прибрати"
                    flat: true
                    onClicked: panel.editor.removePhoto()
                }
                PanelButton {
                    objectName: "choosePhoto"
                    text: "Обрати…"
                    onClicked: photoDialog.open()
                }
            }
        }

        Text {
            objectName: "editorError"
            Layout.fillWidth: true
            visible: (panel.editor?.error ?? "") !== ""
            text: (panel.editor?.error ?? "")
            color: RadioTheme.destructive
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        Hairline { Layout.fillWidth: true }

        RowLayout {
            spacing: 10
            BusyIndicator {
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
                visible: (panel.editor?.isSaving ?? false)
                running: visible
            }
            Text {
                objectName: "savingText"
                visible: (panel.editor?.isSaving ?? false)
                text: (panel.editor?.savingText ?? "")
                color: RadioTheme.mutedText
                font.pixelSize: 12
            }
            Item { Layout.fillWidth: true }
            PanelButton {
                objectName: "cancelEditor"
                text: "Скасувати"
                enabled: !(panel.editor?.isSaving ?? false)
                onClicked: panel.editor.cancel()
            }
            PanelButton {
                objectName: "saveStation"
                text: (panel.editor?.saveText ?? "")
                enabled: (panel.editor?.canSave ?? false)
                prominent: true
                onClicked: panel.editor.save()
            }
        }
    }

    FileDialog {
        id: photoDialog
        title: "Обрати обкладинку"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Зображення (*.jpg *.jpeg *.png *.webp *.gif *.bmp *.heic *.avif)"]
        onAccepted: panel.editor.choosePhoto(selectedFile)
    }
}

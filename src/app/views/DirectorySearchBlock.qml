import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvanta.Items

// The station panel's search of the public station directory: a field whose
// results appear below it as the listener types. A row whose stream the
// program cannot keep is dimmed with the reason and cannot be chosen; a
// chosen row fills the panel's name and address.
ColumnLayout {
    id: block
    required property var search
    spacing: 8

    // Escape closes the list when there is one; otherwise it is the panel's.
    function dismiss(event) {
        if (results.count > 0) {
            block.search.dismiss()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }

    function take(event) {
        event.accepted = true
        if (block.search.choose(results.currentIndex))
            field.forceActiveFocus()
    }

    Text {
        text: "Знайти в каталозі"
        color: RadioTheme.mutedText
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    TextField {
        id: field
        objectName: "directoryField"
        Layout.fillWidth: true
        font.pixelSize: 15
        padding: 13
        leftPadding: 38
        rightPadding: 38
        color: RadioTheme.text
        placeholderText: "Назва станції в каталозі Radio Browser"
        placeholderTextColor: RadioTheme.mutedText
        selectByMouse: true
        text: (block.search?.text ?? "")
        onTextEdited: block.search.text = text
        Keys.onEscapePressed: (event) => block.dismiss(event)
        // Down moves into the results, so the keyboard alone can choose.
        Keys.onDownPressed: if (results.count > 0) { results.currentIndex = 0; results.forceActiveFocus() }
        background: Rectangle {
            radius: 10
            color: Qt.rgba(0.025, 0.045, 0.08, 0.65)
            border.width: field.activeFocus ? 1.5 : 1
            border.color: field.activeFocus ? RadioTheme.systemBlue : RadioTheme.hairline
        }
        SymbolIcon {
            x: 13
            anchors.verticalCenter: parent.verticalCenter
            symbol: Symbols.search
            size: 16
            color: RadioTheme.accent
        }
        BusyIndicator {
            objectName: "directoryBusy"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            visible: (block.search?.isSearching ?? false)
            running: visible
        }
    }
    Text {
        objectName: "directoryNotice"
        visible: text !== ""
        text: (block.search?.notice ?? "")
        color: RadioTheme.mutedText
        font.pixelSize: 12
    }
    // The results drop down over the fields below, as a completion list
    // does, so the panel keeps its size; the block sits above its siblings.
    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: 0
        Rectangle {
            objectName: "directoryDropDown"
            // A little wider than the fields, so that no field's edge shows
            // beside it.
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: -2
            anchors.rightMargin: -2
            height: results.height + 8
            visible: results.visible
            radius: 10
            color: RadioTheme.backgroundDeep
            border.width: 1
            border.color: RadioTheme.hairline
            // Clicks between the rows stay off the fields underneath.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
            }
        }
        ListView {
            id: results
            objectName: "directoryResults"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            y: 4
            height: Math.min(contentHeight, 3.5 * 52)
            visible: count > 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: block.search
            keyNavigationWraps: false
            // The list closes once a row is taken: the keyboard goes back to
            // the field, from where Return saves.
            Keys.onReturnPressed: (event) => block.take(event)
            Keys.onEnterPressed: (event) => block.take(event)
            Keys.onEscapePressed: (event) => { block.dismiss(event); field.forceActiveFocus() }
            Keys.onUpPressed: if (currentIndex === 0) field.forceActiveFocus(); else decrementCurrentIndex()
            ScrollBar.vertical: ScrollBar { policy: results.contentHeight > results.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
            delegate: Rectangle {
                id: row
                required property int index
                required property string name
                required property string details
                required property url favicon
                required property string refusal
                required property bool usable
                objectName: "directoryResult" + index
                width: ListView.view.width
                height: 52
                radius: 8
                color: (hover.containsMouse || (results.activeFocus && ListView.isCurrentItem)) && usable
                       ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
                opacity: usable ? 1.0 : 0.45
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    spacing: 10
                    RoundedPicture {
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 32
                        pictures: block.search?.pictures ?? null
                        address: row.favicon
                        radius: 7
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: row.name
                            color: RadioTheme.text
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        Text {
                            Layout.fillWidth: true
                            text: row.usable ? row.details : row.refusal
                            color: RadioTheme.mutedText
                            font.pixelSize: 12
                            elide: Text.ElideRight
                        }
                    }
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: row.usable
                    cursorShape: row.usable ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: block.search.choose(row.index)
                }
            }
        }
    }
}

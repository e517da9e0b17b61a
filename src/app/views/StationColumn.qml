import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvanta.Items

// The left column: the brand, the two station sections and the add and
// refresh buttons.
Rectangle {
    id: column
    required property var model
    required property var clipboard
    property bool reduceMotion: false
    color: Qt.rgba(0.025, 0.045, 0.08, 0.48)

    component SectionLabel: Text {
        color: RadioTheme.mutedText
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 0.8
        leftPadding: 10
        topPadding: 14
        bottomPadding: 6
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.margins: 18
            Layout.bottomMargin: 8
            spacing: 12
            BrandMark {
                Layout.preferredWidth: 34
                Layout.preferredHeight: 34
                animated: true
                reduceMotion: column.reduceMotion
            }
            ColumnLayout {
                spacing: 1
                Text {
                    text: "Orvanta Radio"
                    color: RadioTheme.text
                    font.pixelSize: 21
                    font.weight: Font.Bold
                }
                Text {
                    text: "Personal Internet Radio"
                    color: RadioTheme.mutedText
                    font.pixelSize: 11
                }
            }
        }

        ListView {
            id: list
            objectName: "stationList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            leftMargin: 10
            rightMargin: 10
            spacing: 4
            boundsBehavior: Flickable.StopAtBounds
            model: column.model.playback.otherStations
            ScrollBar.vertical: ScrollBar {}
            header: ColumnLayout {
                width: list.width - list.leftMargin - list.rightMargin
                spacing: 4
                SectionLabel { text: "РАДІОСТАНЦІЇ" }
                Repeater {
                    model: column.model.playback.featuredStations
                    StationRow {
                        Layout.fillWidth: true
                        model: column.model
                        clipboard: column.clipboard
                        onEditRequested: id => column.model.editStation(id)
                        onDeleteRequested: id => column.model.requestDeletionOf(id)
                    }
                }
                SectionLabel { text: "МОЇ СТАНЦІЇ" }
                Text {
                    objectName: "emptyPersonal"
                    visible: list.count === 0
                    Layout.leftMargin: 10
                    text: "Додайте улюблене радіо\nза посиланням на потік."
                    color: RadioTheme.mutedText
                    font.pixelSize: 13
                    lineHeight: 1.2
                }
                Item { implicitHeight: 2 }
            }
            delegate: StationRow {
                width: list.width - list.leftMargin - list.rightMargin
                model: column.model
                clipboard: column.clipboard
                movableId: personalId
                onEditRequested: id => column.model.editStation(id)
                onDeleteRequested: id => column.model.requestDeletionOf(id)
            }
        }

        Hairline { Layout.fillWidth: true }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            PanelButton {
                objectName: "addStation"
                Layout.fillWidth: true
                text: "Додати станцію"
                icon.name: Symbols.add
                icon.color: RadioTheme.accent
                focusPolicy: Qt.NoFocus
                flat: true
                onClicked: column.model.showAddStation()
            }
            IconButton {
                id: refreshButton
                objectName: "refreshButton"
                enabled: !column.model.isRefreshing
                symbol: column.model.isRefreshing ? "" : Symbols.refresh
                symbolSize: 18
                Accessible.name: "Оновити станції та обкладинки"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: column.model.refreshMessage !== "" ? column.model.refreshMessage
                                                                : "Оновити станції та обкладинки (Ctrl+R)"
                onClicked: column.model.refresh()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    running: column.model.isRefreshing
                    visible: running
                }
            }
        }
    }
}

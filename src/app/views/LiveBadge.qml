import QtQuick

// The status capsule: a dot and the model's status line; red while on air.
Rectangle {
    id: badge
    required property var model
    property bool compact: false
    readonly property bool live: model.isPlaying
    implicitWidth: row.implicitWidth + (compact ? 14 : 20)
    implicitHeight: row.implicitHeight + (compact ? 6 : 10)
    radius: height / 2
    color: live ? Qt.rgba(1, 0.27, 0.27, 0.06) : Qt.rgba(1, 1, 1, 0.025)
    border.width: 1
    border.color: live ? Qt.rgba(1, 0.27, 0.27, 0.2) : RadioTheme.hairline
    Accessible.role: Accessible.StaticText
    Accessible.name: model.statusText

    Row {
        id: row
        anchors.centerIn: parent
        spacing: badge.compact ? 5 : 7
        Item {
            width: 7
            height: 7
            anchors.verticalCenter: parent.verticalCenter
            // The glow of the dot on air.
            Rectangle {
                anchors.centerIn: parent
                width: 13
                height: 13
                radius: 6.5
                visible: badge.live
                color: Qt.rgba(1, 0.45, 0.45, 0.25)
            }
            Rectangle {
                anchors.fill: parent
                radius: 3.5
                color: badge.live ? RadioTheme.liveDot : RadioTheme.mutedText
            }
        }
        Text {
            text: badge.model.statusText
            color: badge.live ? RadioTheme.liveDot : RadioTheme.mutedText
            font.pixelSize: badge.compact ? 11 : 12
            font.weight: Font.DemiBold
        }
    }
}

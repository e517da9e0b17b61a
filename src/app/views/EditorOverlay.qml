import QtQuick
import QtQuick.Controls.Basic

// The station editor over the dimmed window: a card centred on a black
// backdrop at 60 %.
Rectangle {
    id: overlay
    required property var model
    color: Qt.rgba(0, 0, 0, 0.6)
    // The backdrop takes every click, so nothing below reacts.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    // A soft shadow under the card: black at 35 %, 12 points down.
    Repeater {
        model: 4
        Rectangle {
            required property int index
            x: card.x - index * 6
            y: card.y + 12 - index * 6
            width: card.width + index * 12
            height: card.height + index * 12
            radius: 18 + index * 6
            color: Qt.rgba(0, 0, 0, 0.35 / (index + 2))
        }
    }
    Rectangle {
        id: card
        anchors.centerIn: parent
        width: panel.implicitWidth
        height: panel.implicitHeight
        radius: 18
        // The window's gradient, top to bottom: a rounded rectangle cannot
        // clip the diagonal shape.
        gradient: Gradient {
            GradientStop { position: 0; color: RadioTheme.gradientTop }
            GradientStop { position: 0.5; color: RadioTheme.backgroundDeep }
            GradientStop { position: 1; color: RadioTheme.gradientBottom }
        }
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.35 * 0.35)
        StationEditorPanel {
            id: panel
            anchors.fill: parent
            model: overlay.model
        }
    }
}

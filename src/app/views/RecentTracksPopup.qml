import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvanta.Items

// The songs heard lately, newest first: cover, title, artist, time and
// station, with "Копіювати" (artist — title) and, when the cover search found
// the song in a store, a link to its page there.
Popup {
    id: popup
    required property var model
    property var clipboard: null
    signal linkRequested(url address)

    objectName: "recentTracksPopup"
    width: 390
    // As tall as the list, up to a screenful of songs.
    height: Math.min(470, 52 + (list.count > 0 ? list.contentHeight : 110))
    padding: 0
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    onAboutToShow: popup.model.listening.loadRecentCovers()

    background: Rectangle {
        color: RadioTheme.surface
        radius: 14
        border.width: 1
        border.color: RadioTheme.hairline
    }

    contentItem: ColumnLayout {
        spacing: 0
        Text {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.bottomMargin: 10
            text: "Нещодавно звучали"
            color: RadioTheme.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Hairline { Layout.fillWidth: true }
        Text {
            objectName: "recentTracksEmpty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: list.count === 0
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            padding: 24
            text: "Тут з’являться пісні,\nякі ви слухали."
            color: RadioTheme.mutedText
            font.pixelSize: 13
        }
        ListView {
            id: list
            objectName: "recentTracksList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: count > 0
            clip: true
            model: popup.model.recentTracks
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: entry
                required property int index
                required property string title
                required property string artist
                required property string stationTitle
                required property string playedAtText
                required property url artworkUrl
                required property url storeUrl
                required property string copyText
                objectName: "recentTrack" + index
                width: ListView.view.width
                height: row.implicitHeight + 20

                RowLayout {
                    id: row
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    anchors.topMargin: 10
                    anchors.bottomMargin: 10
                    spacing: 12
                    RoundedPicture {
                        Layout.preferredWidth: 48
                        Layout.preferredHeight: 48
                        Layout.alignment: Qt.AlignTop
                        pictures: popup.model.pictures
                        address: entry.artworkUrl
                        radius: 8
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: entry.title
                            color: RadioTheme.text
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        Text {
                            Layout.fillWidth: true
                            visible: entry.artist !== ""
                            text: entry.artist
                            color: RadioTheme.text
                            opacity: 0.86
                            font.pixelSize: 12
                            elide: Text.ElideRight
                        }
                        Text {
                            Layout.fillWidth: true
                            text: entry.playedAtText + " · " + entry.stationTitle
                            color: RadioTheme.mutedText
                            font.pixelSize: 11
                            elide: Text.ElideRight
                        }
                        Row {
                            Layout.topMargin: 4
                            // The buttons' symbols line up with the texts.
                            Layout.leftMargin: -8
                            spacing: 6
                            PanelButton {
                                id: copyButton
                                objectName: "copyTrack"
                                property bool copied: false
                                text: copied ? "Скопійовано" : "Копіювати"
                                icon.name: Symbols.copy
                                flat: true
                                focusPolicy: Qt.NoFocus
                                topPadding: 4
                                bottomPadding: 4
                                leftPadding: 8
                                rightPadding: 8
                                font.pixelSize: 12
                                onClicked: {
                                    if (popup.clipboard)
                                        popup.clipboard.setText(entry.copyText);
                                    copied = true;
                                    copiedTimer.restart();
                                }
                                Timer {
                                    id: copiedTimer
                                    interval: 1500
                                    onTriggered: copyButton.copied = false
                                }
                            }
                            PanelButton {
                                objectName: "storeLink"
                                visible: entry.storeUrl.toString() !== ""
                                text: "Сторінка в магазині"
                                icon.name: Symbols.link
                                flat: true
                                focusPolicy: Qt.NoFocus
                                topPadding: 4
                                bottomPadding: 4
                                leftPadding: 8
                                rightPadding: 8
                                font.pixelSize: 12
                                ToolTip.visible: hovered
                                ToolTip.text: entry.storeUrl.toString()
                                ToolTip.delay: 600
                                onClicked: popup.linkRequested(entry.storeUrl)
                            }
                        }
                    }
                }
                Hairline {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 16
                    visible: entry.index < list.count - 1
                }
            }
        }
    }
}

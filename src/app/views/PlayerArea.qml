import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvanta.Items

// What is on air: the cover, the status and station, the headline, the second
// line, the album, the spectrum, and "Спробувати знову" after a failure. The
// sizes follow the area's own width and height.
Item {
    id: area
    required property var model
    property var spectrum: null
    property bool reduceMotion: false

    PlayerLayout {
        id: layout
        areaSize: Qt.size(area.width, area.height)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: layout.horizontalPadding
        anchors.rightMargin: layout.horizontalPadding
        spacing: layout.spacing

        RoundedPicture {
            objectName: "artwork"
            Layout.preferredWidth: layout.artworkEdge
            Layout.preferredHeight: layout.artworkEdge
            Layout.alignment: Qt.AlignVCenter
            pictures: area.model.pictures
            address: area.model.artworkAddress
            radius: 19
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 0

            Text {
                text: "Зараз грає"
                color: RadioTheme.mutedText
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Flow {
                id: chips
                Layout.fillWidth: true
                Layout.topMargin: 18
                // Side by side when both fit, else one above the other.
                spacing: badge.implicitWidth + stationChip.implicitWidth + 10 <= width ? 10 : 8
                LiveBadge {
                    id: badge
                    model: area.model
                }
                Row {
                    id: stationChip
                    spacing: 6
                    height: badge.height
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: Symbols.antenna
                        size: 15
                        color: RadioTheme.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: area.model.displayStation.id !== "" ? area.model.displayStation.title : "Orvanta Radio"
                        color: RadioTheme.accent
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                }
                Row {
                    id: sleepTimerChip
                    objectName: "sleepTimerChip"
                    visible: area.model.sleepTimer.isActive
                    spacing: 6
                    height: badge.height
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: Symbols.sleepTimer
                        size: 14
                        color: RadioTheme.mutedText
                    }
                    Text {
                        objectName: "sleepTimerRemaining"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Сон через " + area.model.sleepTimer.remainingText
                        color: RadioTheme.mutedText
                        font.pixelSize: 13
                    }
                }
            }
            Text {
                objectName: "headline"
                Layout.fillWidth: true
                Layout.topMargin: 25
                text: area.model.title
                color: RadioTheme.text
                font.pixelSize: Math.max(1, layout.titleFontSize)
                font.weight: Font.Bold
                font.letterSpacing: -1.5
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                fontSizeMode: Text.Fit
                minimumPixelSize: Math.max(1, Math.floor(layout.titleFontSize * layout.titleMinimumScale))
                Layout.maximumHeight: layout.titleFontSize * 1.25 * 3
            }
            Text {
                objectName: "secondLine"
                Layout.fillWidth: true
                Layout.topMargin: 12
                text: area.model.subtitle
                color: RadioTheme.text
                opacity: 0.86
                font.pixelSize: Math.max(1, layout.subtitleFontSize)
                font.weight: Font.Medium
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 8
                visible: text !== ""
                text: area.model.playback.currentTrack.album ?? ""
                color: RadioTheme.accent
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            SpectrumView {
                objectName: "spectrum"
                Layout.fillWidth: true
                Layout.preferredHeight: 45
                Layout.topMargin: 27
                source: area.spectrum
                active: area.model.isPlaying
                reduceMotion: area.reduceMotion
            }
            PanelButton {
                objectName: "retryButton"
                Layout.topMargin: 16
                visible: area.model.isFailed
                text: "Спробувати знову"
                onClicked: area.model.playback.play()
            }
        }
    }
}

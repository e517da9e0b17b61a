pragma Singleton
import QtQuick

// Every symbol the windows draw, by what it means: freedesktop symbolic
// icons of the Adwaita theme, or the program's own drawings where none
// fits. Views name symbols only through this file.
QtObject {
    readonly property string play: "media-playback-start-symbolic"
    readonly property string pause: "media-playback-pause-symbolic"
    readonly property string next: "media-skip-forward-symbolic"
    readonly property string previous: "media-skip-backward-symbolic"
    readonly property string add: "list-add-symbolic"
    readonly property string refresh: "view-refresh-symbolic"
    readonly property string miniPlayer: "view-restore-symbolic"
    readonly property string mainWindow: "view-fullscreen-symbolic"
    readonly property string speaker: "audio-volume-high-symbolic"
    readonly property string speakerMuted: "audio-volume-muted-symbolic"
    readonly property string link: "insert-link-symbolic"
    readonly property string photo: "image-x-generic-symbolic"
    readonly property string search: "system-search-symbolic"
    readonly property string sleepTimer: "alarm-symbolic"
    readonly property string recentTracks: "document-open-recent-symbolic"
    readonly property string copy: "edit-copy-symbolic"
    readonly property string tick: "object-select-symbolic"
    // Own drawings, as image addresses.
    readonly property url antenna: "qrc:/Orvanta/Views/symbols/antenna.svg"
    readonly property url waveform: "qrc:/Orvanta/Views/symbols/waveform.svg"
}

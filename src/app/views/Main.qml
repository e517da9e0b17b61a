import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window

// The window "main": the menu bar, the application-wide shortcuts and the
// main view. `model` is the application model, `shell` the program around
// the windows (window switching, quitting, the web site), `clipboard` the
// desktop's clipboard.
ApplicationWindow {
    id: window
    required property var model
    required property var shell
    required property var clipboard
    property bool reduceMotion: false
    // The levels the spectrum view draws (made by the program over the engine).
    property var spectrum: null

    objectName: "main"
    title: "Orvanta Radio"
    width: 1180
    height: 710
    minimumWidth: 940
    minimumHeight: 610
    color: RadioTheme.backgroundDeep
    font.family: RadioTheme.fontFamily
    font.pixelSize: 13

    palette.window: RadioTheme.surface
    palette.windowText: RadioTheme.text
    palette.base: RadioTheme.backgroundDeep
    palette.alternateBase: RadioTheme.surface
    palette.text: RadioTheme.text
    palette.button: Qt.rgba(1, 1, 1, 0.07)
    palette.buttonText: RadioTheme.text
    palette.brightText: "white"
    palette.highlight: RadioTheme.systemBlue
    palette.highlightedText: "white"
    palette.light: Qt.rgba(1, 1, 1, 0.16)
    palette.midlight: Qt.rgba(1, 1, 1, 0.1)
    palette.mid: Qt.rgba(1, 1, 1, 0.12)
    palette.dark: RadioTheme.backgroundDeep
    palette.shadow: "black"
    palette.toolTipBase: RadioTheme.surface
    palette.toolTipText: RadioTheme.text
    palette.placeholderText: RadioTheme.mutedText

    readonly property var playback: model.playback

    function addStation() {
        shell.showMainWindow();
        model.showAddStation();
    }

    menuBar: MenuBar {
        Menu {
            title: "Файл"
            MenuEntry { text: "Додати станцію…"; hint: "Ctrl+N"; onTriggered: window.addStation() }
            MenuEntry {
                text: "Оновити станції та обкладинки"
                hint: "Ctrl+R"
                enabled: !window.model.isRefreshing
                onTriggered: window.model.refresh()
            }
            MenuEntry {
                objectName: "syncMenuItem"
                text: "Синхронізація…"
                enabled: window.model.cloudSync !== null
                onTriggered: syncDialogLoader.open()
            }
            MenuSeparator {}
            MenuEntry {
                objectName: "importStationsItem"
                text: "Імпортувати станції…"
                onTriggered: transferDialog.startImport()
            }
            MenuEntry {
                objectName: "exportStationsItem"
                text: "Експортувати станції…"
                onTriggered: transferDialog.startExport()
            }
            MenuSeparator {}
            MenuEntry { text: "Вийти"; hint: "Ctrl+Q"; onTriggered: window.shell.quit() }
        }
        Menu {
            title: "Відтворення"
            MenuEntry {
                objectName: "playPauseItem"
                text: window.model.wantsPlayback ? "Пауза" : "Слухати"
                hint: "Пробіл"
                enabled: !window.model.showsEditor
                onTriggered: window.model.togglePlayback()
            }
            MenuEntry { text: "Наступна станція"; hint: "Ctrl+→"; onTriggered: window.playback.step(1) }
            MenuEntry { text: "Попередня станція"; hint: "Ctrl+←"; onTriggered: window.playback.step(-1) }
            MenuSeparator {}
            MenuEntry { text: "Голосніше"; hint: "Ctrl+↑"; onTriggered: window.model.volumeUp() }
            MenuEntry { text: "Тихіше"; hint: "Ctrl+↓"; onTriggered: window.model.volumeDown() }
            MenuEntry {
                text: window.model.volume === 0 ? "Увімкнути звук" : "Вимкнути звук"
                onTriggered: window.model.toggleMute()
            }
            MenuSeparator {}
            Menu {
                id: sleepTimerMenu
                objectName: "sleepTimerMenu"
                title: "Таймер сну"
                width: 220
                component TimerChoice: CheckEntry {
                    property int minutes
                    text: minutes + " хвилин"
                    ticked: window.model.sleepTimer.minutes === minutes
                    onTriggered: window.model.sleepTimer.start(minutes)
                }
                TimerChoice { objectName: "sleepTimer15"; minutes: 15 }
                TimerChoice { objectName: "sleepTimer30"; minutes: 30 }
                TimerChoice { objectName: "sleepTimer60"; minutes: 60 }
                TimerChoice { objectName: "sleepTimer90"; minutes: 90 }
                MenuSeparator {}
                CheckEntry {
                    objectName: "sleepTimerOff"
                    text: "Вимкнути"
                    enabled: window.model.sleepTimer.isActive
                    onTriggered: window.model.sleepTimer.cancel()
                }
            }
            CheckEntry {
                objectName: "notifySongsItem"
                text: "Сповіщати про нові пісні"
                ticked: window.model.listening.notifiesSongs
                onTriggered: window.model.listening.notifiesSongs = !window.model.listening.notifiesSongs
            }
            CheckEntry {
                objectName: "resumeAfterSleepItem"
                text: "Відновлювати після сну"
                ticked: window.model.listening.resumesAfterSleep
                onTriggered: window.model.listening.resumesAfterSleep = !window.model.listening.resumesAfterSleep
            }
        }
        Menu {
            title: "Вікно"
            MenuEntry { text: "Головне вікно"; hint: "Ctrl+0"; onTriggered: window.shell.showMainWindow() }
            MenuEntry {
                text: "Мініплеєр"
                hint: "Ctrl+Shift+M"
                enabled: window.shell.hasMiniPlayer
                onTriggered: window.shell.showMiniPlayer()
            }
        }
        Menu {
            title: "Довідка"
            MenuEntry { text: "Сайт Orvanta Radio"; onTriggered: window.shell.openWebsite() }
        }
    }

    // Shortcuts for the whole program, whichever of its windows is active.
    component AppShortcut: Shortcut {
        context: Qt.ApplicationShortcut
    }
    AppShortcut { sequence: "Ctrl+N"; onActivated: window.addStation() }
    AppShortcut {
        sequence: "Ctrl+R"
        enabled: !window.model.isRefreshing
        onActivated: window.model.refresh()
    }
    AppShortcut { sequence: "Ctrl+Q"; onActivated: window.shell.quit() }
    // Space types into the editor's fields while it is shown.
    AppShortcut {
        sequence: "Space"
        enabled: !window.model.showsEditor
        onActivated: window.model.togglePlayback()
    }
    AppShortcut { sequence: "Ctrl+Right"; onActivated: window.playback.step(1) }
    AppShortcut { sequence: "Ctrl+Left"; onActivated: window.playback.step(-1) }
    AppShortcut { sequence: "Ctrl+Up"; onActivated: window.model.volumeUp() }
    AppShortcut { sequence: "Ctrl+Down"; onActivated: window.model.volumeDown() }
    AppShortcut { sequence: "Ctrl+0"; onActivated: window.shell.showMainWindow() }
    AppShortcut {
        sequence: "Ctrl+Shift+M"
        enabled: window.shell.hasMiniPlayer
        onActivated: window.shell.showMiniPlayer()
    }

    MainView {
        anchors.fill: parent
        model: window.model
        clipboard: window.clipboard
        reduceMotion: window.reduceMotion
        spectrum: window.spectrum
        hasMiniPlayer: window.shell.hasMiniPlayer
        onMiniPlayerRequested: window.shell.showMiniPlayer()
        onLinkRequested: (address) => window.shell.openLink(address)
    }

    TransferDialog {
        id: transferDialog
        anchors.fill: parent
        files: window.model.stationFiles
    }

    // Made only where there is a cloud library to set up.
    Loader {
        id: syncDialogLoader
        anchors.fill: parent
        active: window.model.cloudSync !== null
        sourceComponent: Item {
            function open() { syncDialog.open(); }
            SyncDialog { id: syncDialog; settings: window.model.cloudSync }
        }
        function open() { if (item) item.open(); }
    }
}

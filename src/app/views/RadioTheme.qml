pragma Singleton
import QtQuick

// The one dark look of every window: fixed colours whatever the desktop's
// theme. Constants only; nothing here holds state.
QtObject {
    readonly property color backgroundDeep: Qt.rgba(0.025, 0.045, 0.08, 1)
    readonly property color surface: Qt.rgba(0.07, 0.11, 0.18, 1)
    readonly property color bar: Qt.rgba(0.075, 0.11, 0.17, 1)
    readonly property color text: Qt.rgba(0.94, 0.96, 1.0, 1)
    readonly property color mutedText: Qt.rgba(0.62, 0.69, 0.79, 1)
    readonly property color accent: Qt.rgba(0.37, 0.79, 1.0, 1)
    readonly property color hairline: Qt.rgba(1, 1, 1, 0.12)
    // The diagonal background, top-left to bottom-right.
    readonly property color gradientTop: Qt.rgba(0.075, 0.13, 0.23, 1)
    readonly property color gradientBottom: Qt.rgba(0.045, 0.055, 0.12, 1)
    readonly property color selectedRow: Qt.rgba(0.1, 0.21, 0.34, 1)
    readonly property color systemBlue: Qt.rgba(0.04, 0.52, 1.0, 1)
    readonly property color systemCyan: Qt.rgba(0.35, 0.78, 0.98, 1)
    readonly property color destructive: Qt.rgba(1.0, 0.42, 0.42, 1)
    readonly property color liveDot: Qt.rgba(1.0, 0.73, 0.73, 1)
    readonly property color live: Qt.rgba(1.0, 0.27, 0.27, 1)
    readonly property color playTop: Qt.rgba(0.23, 0.7, 1.0, 1)
    readonly property color playBottom: Qt.rgba(0.13, 0.34, 0.97, 1)

    // Inter reads Cyrillic well; DejaVu Sans stands in where it is missing.
    readonly property string fontFamily: "Inter"
}

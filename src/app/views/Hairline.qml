import QtQuick

// A 1-point divider in the theme's hairline colour.
Rectangle {
    property bool vertical: false
    implicitWidth: vertical ? 1 : 0
    implicitHeight: vertical ? 0 : 1
    color: RadioTheme.hairline
}

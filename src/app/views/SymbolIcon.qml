import QtQuick
import QtQuick.Controls.impl

// One symbol of Symbols.qml, recoloured: a theme icon by name, or one of the
// program's own drawings by address.
IconImage {
    property var symbol
    property real size: 16
    readonly property bool isOwnDrawing: typeof symbol !== "string"
    name: isOwnDrawing ? "" : symbol
    source: isOwnDrawing ? symbol : ""
    sourceSize: Qt.size(size, size)
    color: RadioTheme.text
    Accessible.ignored: true
}

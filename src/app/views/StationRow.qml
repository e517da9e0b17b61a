import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Orvanta.Items

// One station of a list: picture, title, genre line (full size only) and the
// on-air mark. A click plays it; a right click or the menu key opens its
// context menu; personal rows (movableId set) can be dragged onto each other
// to reorder, starting 3 points away from the press.
Item {
    id: row
    required property var model
    required property var station
    required property var clipboard
    property bool compact: false
    // The personal station's id when the row may be reordered.
    property string movableId: ""
    // Where a hovering drag would drop: "" none, "before", "after".
    property string dropSide: ""
    readonly property string personalId: model.personalIdOf(station)
    readonly property string streamAddress: model.copyableStreamAddress(station)
    readonly property bool selected: model.playback.station.id === station.id
    readonly property bool menuOpen: contextMenu.visible
    readonly property real padding: compact ? 8 : 10
    // The press a drag may start from, in the row's coordinates.
    property point pressPoint
    property bool pressPending: false
    property bool dragging: false

    objectName: "station:" + station.id
    signal editRequested(string personalId)
    signal deleteRequested(string personalId)

    implicitHeight: content.implicitHeight + 2 * padding
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: station.title + (selected ? ", обрана станція" : "")
    Accessible.onPressAction: activate()
    Keys.onReturnPressed: activate()
    Keys.onMenuPressed: openMenu(width / 2, height / 2)

    function activate() {
        model.playback.select(station.id);
    }
    function openMenu(x, y) {
        if (menuActions.length > 0)
            contextMenu.popup(row, x, y);
    }

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: 11
        color: row.menuOpen ? Qt.rgba(1, 1, 1, 0.16)
                            : (row.selected ? RadioTheme.selectedRow : (hover.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent"))
        border.width: 1
        border.color: row.menuOpen ? Qt.rgba(1, 1, 1, 0.25)
                                   : (row.selected && !row.compact ? Qt.rgba(0.37, 0.79, 1.0, 0.24) : "transparent")
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: row.padding
        spacing: row.compact ? 10 : 12
        RoundedPicture {
            Layout.preferredWidth: row.compact ? 28 : 42
            Layout.preferredHeight: Layout.preferredWidth
            pictures: row.model.pictures
            address: row.model.stationPictureAddress(row.station)
            radius: row.compact ? 6 : 9
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                Layout.fillWidth: true
                text: row.station.title
                color: RadioTheme.text
                font.pixelSize: row.compact ? 13 : 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                visible: !row.compact
                text: row.model.genreLineOf(row.station)
                color: RadioTheme.mutedText
                font.pixelSize: 11
                elide: Text.ElideRight
            }
        }
        SymbolIcon {
            visible: row.selected && row.model.isPlaying
            symbol: Symbols.waveform
            size: 12
            color: RadioTheme.accent
        }
    }

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && !row.dragging && !row.menuOpen
    ToolTip.text: "Слухати " + station.title
    ToolTip.delay: 800

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        // The list must not take a row's drag for a flick.
        preventStealing: true
        onPressed: mouse => {
            if (mouse.button === Qt.RightButton || (mouse.modifiers & Qt.ControlModifier)) {
                row.openMenu(mouse.x, mouse.y);
                return;
            }
            row.pressPoint = Qt.point(mouse.x, mouse.y);
            row.pressPending = true;
        }
        onPositionChanged: mouse => {
            if (row.dragging) {
                row.moveDrag(mouse.x, mouse.y);
                return;
            }
            if (!row.pressPending || row.movableId === "")
                return;
            // A drag starts 3 points (straight-line) from the press.
            const distance = Math.hypot(mouse.x - row.pressPoint.x, mouse.y - row.pressPoint.y);
            if (distance >= 3) {
                row.pressPending = false;
                row.startDrag(mouse.x, mouse.y);
            }
        }
        onReleased: mouse => {
            const wasDragging = row.dragging;
            const wasPending = row.pressPending;
            row.pressPending = false;
            if (wasDragging) {
                row.endDrag();
                return;
            }
            if (wasPending && mouse.button === Qt.LeftButton && row.contains(Qt.point(mouse.x, mouse.y)))
                row.activate();
        }
        onCanceled: {
            row.pressPending = false;
            if (row.dragging)
                row.endDrag();
        }
    }

    // The picture that follows the pointer while a row is dragged; it carries
    // the station under the program's own drag type, and only rows of this
    // window accept it.
    Rectangle {
        id: dragProxy
        visible: row.dragging
        parent: row.Window.contentItem
        width: row.width
        height: row.height
        radius: 11
        color: Qt.rgba(0.1, 0.21, 0.34, 0.9)
        border.color: Qt.rgba(0.37, 0.79, 1.0, 0.5)
        opacity: 0.9
        z: 1000
        property string movableId: row.movableId
        Drag.keys: ["com.orvanta.radio.mac.station-order"]
        Drag.mimeData: ({ "com.orvanta.radio.mac.station-order": row.movableId })
        Drag.source: dragProxy
        Drag.hotSpot.x: row.pressPoint.x
        Drag.hotSpot.y: row.pressPoint.y
        Text {
            anchors.verticalCenter: parent.verticalCenter
            x: 12
            text: row.station.title
            color: RadioTheme.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }
    function startDrag(x, y) {
        dragging = true;
        moveDrag(x, y);
        dragProxy.Drag.active = true;
    }
    function moveDrag(x, y) {
        const topLeft = row.mapToItem(dragProxy.parent, x - pressPoint.x, y - pressPoint.y);
        dragProxy.x = topLeft.x;
        dragProxy.y = topLeft.y;
    }
    function endDrag() {
        dragProxy.Drag.drop();
        dragProxy.Drag.active = false;
        dragging = false;
    }

    DropArea {
        anchors.fill: parent
        enabled: row.movableId !== ""
        keys: ["com.orvanta.radio.mac.station-order"]
        function sideOf(drag) {
            // Only this window's rows can be dropped here, and never on themselves.
            const source = drag.source;
            if (!source || source.movableId === undefined || source.Window.window !== row.Window.window
                    || source.movableId === row.movableId)
                return "";
            return drag.y >= height / 2 ? "after" : "before";
        }
        onEntered: drag => {
            row.dropSide = sideOf(drag);
            drag.accepted = row.dropSide !== "";
        }
        onPositionChanged: drag => row.dropSide = sideOf(drag)
        onExited: row.dropSide = ""
        onDropped: drop => {
            const side = sideOf(drop);
            row.dropSide = "";
            if (side === "") {
                drop.accepted = false;
                return;
            }
            drop.accepted = row.model.moveDropped(drop.source.movableId, row.movableId, side === "after");
        }
    }
    Rectangle {
        visible: row.dropSide !== ""
        x: 2
        width: Math.max(row.width - 4, 0)
        height: 3
        radius: 1.5
        y: row.dropSide === "after" ? row.height - height : 0
        color: RadioTheme.systemCyan
    }

    // The context menu's items, in order: edit and delete for personal
    // stations, copy for any station with a stream.
    readonly property var menuActions: {
        const actions = [];
        if (personalId !== "") {
            actions.push({ text: "Редагувати…", kind: "edit" });
            actions.push({ text: "Видалити…", kind: "delete" });
        }
        if (streamAddress !== "")
            actions.push({ text: "Копіювати посилання на потік", kind: "copy" });
        return actions;
    }
    function perform(kind) {
        if (kind === "edit")
            editRequested(personalId);
        else if (kind === "delete")
            deleteRequested(personalId);
        else if (kind === "copy")
            clipboard.setText(streamAddress);
    }

    Menu {
        id: contextMenu
        objectName: "stationMenu"
        Instantiator {
            model: row.menuActions
            delegate: MenuItem {
                required property var modelData
                text: modelData.text
                onTriggered: row.perform(modelData.kind)
            }
            onObjectAdded: (index, object) => contextMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => contextMenu.removeItem(object)
        }
    }
}

import QtQuick
import QtQuick.Shapes

// The windows' diagonal background: top-left to bottom-right through three
// evenly spaced stops.
Shape {
    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0
            y1: 0
            x2: width
            y2: height
            GradientStop { position: 0; color: RadioTheme.gradientTop }
            GradientStop { position: 0.5; color: RadioTheme.backgroundDeep }
            GradientStop { position: 1; color: RadioTheme.gradientBottom }
        }
        startX: 0
        startY: 0
        PathLine { x: width; y: 0 }
        PathLine { x: width; y: height }
        PathLine { x: 0; y: height }
        PathLine { x: 0; y: 0 }
    }
}

#pragma once

#include <QObject>
#include <QString>

namespace orvanta {

// The desktop clipboard for QML, which has none of its own.
class Clipboard : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE void setText(const QString& text);
    Q_INVOKABLE QString text() const;
};

}  // namespace orvanta

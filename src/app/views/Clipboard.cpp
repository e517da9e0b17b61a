/*
 * Gives QML text access to the system clipboard; each write clears it first, so no other content
 * remains.
 */
#include "app/views/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvanta {

void Clipboard::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QString Clipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

}  // namespace orvanta

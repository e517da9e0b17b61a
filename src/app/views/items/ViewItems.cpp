/*
 * Registers the view items with QML under one module. std::call_once runs the registration a
 * single time per process, even with concurrent callers.
 */
#include "app/views/items/ViewItems.h"

#include "app/views/items/BrandMarkItem.h"
#include "app/views/items/PlayerLayoutMetrics.h"
#include "app/views/items/SpectrumSource.h"
#include "app/views/items/SpectrumView.h"

#include <QQmlEngine>

#include <mutex>

namespace orvanta {

void registerViewItems() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        const char* uri = "Orvanta.Items";
        qmlRegisterType<SpectrumView>(uri, 1, 0, "SpectrumView");
        qmlRegisterType<BrandMarkItem>(uri, 1, 0, "BrandMark");
        qmlRegisterType<PlayerLayoutMetrics>(uri, 1, 0, "PlayerLayout");
        // Uncreatable: QML can use the type for properties, but creating one in QML fails with
        // this message.
        qmlRegisterUncreatableType<SpectrumSource>(
            uri, 1, 0, "SpectrumSource", QStringLiteral("A spectrum source is made in C++."));
    });
}

}  // namespace orvanta

// GLib's headers come before any of Qt's, whose `signals` keyword would
// otherwise clash with a GIO structure field.
#include <gio/gio.h>

#include "app/views/items/ReduceMotionSetting.h"

#include "app/views/items/ViewLogging.h"

#include <memory>

namespace orvanta {

namespace {

constexpr const char* interfaceSchema = "org.gnome.desktop.interface";
constexpr const char* animationsKey = "enable-animations";

struct Unref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
    void operator()(GSettings* settings) const { g_object_unref(settings); }
};

}  // namespace

bool reduceMotionSetting() {
    // Without any installed schemas there is no default source at all.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    // Asking for a schema that is not installed would abort the process:
    // look it up first.
    std::unique_ptr<GSettingsSchema, Unref> schema(
        g_settings_schema_source_lookup(source, interfaceSchema, TRUE));
    if (!schema || !g_settings_schema_has_key(schema.get(), animationsKey))
        return false;
    std::unique_ptr<GSettings, Unref> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
    const bool reduce = !g_settings_get_boolean(settings.get(), animationsKey);
    qCDebug(lcViews) << "desktop animations" << (reduce ? "off: motion reduced" : "on");
    return reduce;
}

}  // namespace orvanta

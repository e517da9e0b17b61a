/*
 * GStreamer setup helpers: one-time initialisation with its result and error text cached, a
 * background warm-up of that initialisation, tuning of audio sinks' device buffer sizes, and
 * building the audio sink from an environment description. The two tuning functions act on a lone
 * element or on every element nested inside a bin. makeAudioSink runs ensureGStreamer first, so a
 * sink is only parsed once initialisation has succeeded.
 */
#include "engine/GstSupport.h"

#include <gst/gst.h>

#include <mutex>
#include <thread>

namespace orvanta {

// Only the first call initialises; later calls return the cached outcome, and `error` is written
// only on failure and only when non-null.
bool ensureGStreamer(QString* error) {
    static std::once_flag once;
    static bool ready = false;
    static QString failure;
    // call_once makes any concurrent caller, such as the warm-up thread, wait until the single
    // initialisation has finished.
    std::call_once(once, [] {
        GError* gerror = nullptr;
        ready = gst_init_check(nullptr, nullptr, &gerror);
        if (!ready) {
            failure =
                gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("gst_init failed");
            g_clear_error(&gerror);
        }
    });
    if (!ready && error)
        *error = failure;
    return ready;
}

void warmUpGStreamer() {
    // Detached: a main-thread call to ensureGStreamer made meanwhile blocks in call_once rather
    // than initialising twice.
    std::thread([] { ensureGStreamer(); }).detach();
}

void preferLowLatency(GstElement* sink) {
    auto apply = [](const GValue* value, gpointer) {
        GstElement* element = GST_ELEMENT(g_value_get_object(value));
        GObjectClass* type = G_OBJECT_GET_CLASS(element);
        // Elements lacking either property are left untouched, so a bin's non-sink members are
        // skipped.
        if (g_object_class_find_property(type, "buffer-time") &&
            g_object_class_find_property(type, "latency-time")) {
            // Microseconds: 100 ms in the device, written 10 ms at a time.
            g_object_set(element, "buffer-time", gint64(100000), "latency-time", gint64(10000),
                         nullptr);
        }
    };
    if (GST_IS_BIN(sink)) {
        GstIterator* iterator = gst_bin_iterate_recurse(GST_BIN(sink));
        gst_iterator_foreach(iterator, apply, nullptr);
        gst_iterator_free(iterator);
    } else {
        GValue value = G_VALUE_INIT;
        g_value_init(&value, G_TYPE_OBJECT);
        g_value_set_object(&value, sink);
        apply(&value, nullptr);
        g_value_unset(&value);
    }
}

void setSinkSegments(GstElement* sink, std::int64_t bufferMicroseconds,
                     std::int64_t segmentMicroseconds) {
    // The times travel through the gpointer because the lambda must capture nothing to convert to
    // the iterator's C function pointer.
    struct Times {
        gint64 buffer;
        gint64 segment;
    } times{bufferMicroseconds, segmentMicroseconds};
    auto apply = [](const GValue* value, gpointer data) {
        const auto* wanted = static_cast<const Times*>(data);
        GstElement* element = GST_ELEMENT(g_value_get_object(value));
        GObjectClass* type = G_OBJECT_GET_CLASS(element);
        if (g_object_class_find_property(type, "buffer-time") &&
            g_object_class_find_property(type, "latency-time")) {
            g_object_set(element, "buffer-time", wanted->buffer, "latency-time", wanted->segment,
                         nullptr);
        }
    };
    // Bins are walked recursively so that sinks nested at any depth are reached.
    if (GST_IS_BIN(sink)) {
        GstIterator* iterator = gst_bin_iterate_recurse(GST_BIN(sink));
        gst_iterator_foreach(iterator, apply, &times);
        gst_iterator_free(iterator);
    } else {
        // A lone element is wrapped in a GValue so the same lambda serves both paths.
        GValue value = G_VALUE_INIT;
        g_value_init(&value, G_TYPE_OBJECT);
        g_value_set_object(&value, sink);
        apply(&value, &times);
        g_value_unset(&value);
    }
}

GstElement* makeAudioSink(QString* error) {
    if (!ensureGStreamer(error))
        return nullptr;
    QByteArray description = qgetenv("ORVANTA_AUDIO_SINK").trimmed();
    if (description.isEmpty())
        description = "autoaudiosink";
    GError* gerror = nullptr;
    // TRUE ghosts unlinked pads, so a chain description becomes one bin with a sink pad.
    GstElement* sink = gst_parse_bin_from_description(description.constData(), TRUE, &gerror);
    if (!sink) {
        if (error) {
            *error = QStringLiteral("audio sink \"%1\": %2")
                         .arg(QString::fromUtf8(description),
                              gerror ? QString::fromUtf8(gerror->message) : QString());
        }
        g_clear_error(&gerror);
        return nullptr;
    }
    // Parsing can return an element and still report a recoverable error, which is discarded here.
    g_clear_error(&gerror);
    return sink;
}

}  // namespace orvanta

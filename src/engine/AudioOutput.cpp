/*
 * Plays decoded PCM through a GStreamer pipeline and reports which buffers have been heard.
 * `start` builds and prerolls the pipeline; `schedule` interleaves each planar buffer and stamps
 * it from a running frame count; `play` sets the pipeline running. `takePlayed` compares the
 * pipeline's position with the end time recorded for each buffer. `stop` tears everything down and
 * is called by `start` and by the destructor, so a later `start` can begin again in a new format.
 */
#include "engine/AudioOutput.h"

#include "engine/GstSupport.h"

#include <gst/app/gstappsrc.h>
#include <gst/audio/streamvolume.h>
#include <gst/gst.h>

#include <algorithm>

namespace orvanta {

AudioOutput::~AudioOutput() {
    stop();
}

bool AudioOutput::start(int sampleRate, int channels, QString* error) {
    // Restarting first discards any previous pipeline together with its queue of unheard tags.
    stop();
    if (!ensureGStreamer(error))
        return false;
    GstElement* sink = makeAudioSink(error);
    if (!sink)
        return false;
    pipeline_ = gst_pipeline_new("live-audio");
    source_ = gst_element_factory_make("appsrc", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    volume_ = gst_element_factory_make("volume", nullptr);
    if (!source_ || !convert || !resample || !volume_) {
        if (error)
            *error = QStringLiteral("GStreamer base plugins are missing");
        // Nothing has been added to the bin yet, so each element that was made and the empty
        // pipeline are released one by one.
        for (GstElement* element : {source_, convert, resample, volume_, sink}) {
            if (element)
                gst_object_unref(element);
        }
        gst_object_unref(pipeline_);
        pipeline_ = source_ = volume_ = nullptr;
        return false;
    }
    // From here the bin holds the elements, so later failures only need `stop()` to release the
    // whole pipeline.
    gst_bin_add_many(GST_BIN(pipeline_), source_, convert, resample, volume_, sink, nullptr);
    if (!gst_element_link_many(source_, convert, resample, volume_, sink, nullptr)) {
        if (error)
            *error = QStringLiteral("cannot link the audio pipeline");
        stop();
        return false;
    }
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "layout",
                                        G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT,
                                        sampleRate, "channels", G_TYPE_INT, channels, nullptr);
    // appsrc runs in time format and neither blocks nor acts live: a push returns at once, and up
    // to 64 MiB (64 << 20 bytes) may wait inside it.
    g_object_set(source_, "caps", caps, "format", GST_FORMAT_TIME, "is-live", FALSE, "block", FALSE,
                 "max-bytes", guint64(64) << 20, nullptr);
    gst_caps_unref(caps);
    sampleRate_ = sampleRate;
    channels_ = channels;
    // The frame count restarts at zero, so the first buffer of each run is stamped at 0.
    framesScheduled_ = 0;
    failed_ = false;
    // READY makes the real sink inside autoaudiosink and the like, so that
    // its buffer can be chosen before it opens a stream.
    if (gst_element_set_state(pipeline_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        if (error)
            *error = QStringLiteral("the audio sink cannot start");
        stop();
        return false;
    }
    // The sink's default writes 10 ms pieces: a hundred wake-ups a second
    // here and in the sound server. A sink with a volume of its own (the
    // sound server's stream volume) applies a change at once whatever it
    // holds, so it gets a one-second buffer written in 200 ms pieces;
    // otherwise the volume element before it would lag by the buffer, which
    // stays at 250 ms in 50 ms pieces.
    sinkVolume_ = GST_IS_BIN(sink)
                      ? gst_bin_get_by_interface(GST_BIN(sink), GST_TYPE_STREAM_VOLUME)
                      : (GST_IS_STREAM_VOLUME(sink) ? GST_ELEMENT(gst_object_ref(sink)) : nullptr);
    if (sinkVolume_)
        setSinkSegments(sink, 1'000'000, 200'000);
    else
        setSinkSegments(sink, 250'000, 50'000);
    // Applies a volume chosen before `start` to whichever element now carries it.
    applyVolume();
    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        if (error)
            *error = QStringLiteral("the audio sink cannot start");
        stop();
        return false;
    }
    return true;
}

bool AudioOutput::schedule(const PcmBuffer& buffer, std::uint64_t tag) {
    // Before `start`, after a bus error, or for an empty buffer nothing is queued and the tag
    // never comes back.
    if (!pipeline_ || failed_ || buffer.frames <= 0)
        return false;
    if (buffer.sampleRate != sampleRate_ || buffer.channels != channels_) {
        // A format change inside a stream: the output keeps its format and
        // the buffer is converted by nothing, so refuse it.
        return false;
    }
    // Planar in, interleaved out: with 2 channels, frame f of channel c lands at index f*2+c.
    const size_t samples = static_cast<size_t>(buffer.frames) * buffer.channels;
    GstBuffer* gstBuffer = gst_buffer_new_allocate(nullptr, samples * sizeof(float), nullptr);
    GstMapInfo map;
    if (!gst_buffer_map(gstBuffer, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(gstBuffer);
        return false;
    }
    auto* out = reinterpret_cast<float*>(map.data);
    for (int c = 0; c < buffer.channels; ++c) {
        const float* in = buffer.plane(c);
        for (int f = 0; f < buffer.frames; ++f)
            out[f * buffer.channels + c] = in[f];
    }
    gst_buffer_unmap(gstBuffer, &map);
    // Stamps come from the total frame count rather than from summed durations, so rounding never
    // builds up. At 44100 Hz, one 1024-frame buffer runs from 0 to 23219954 ns and the next from
    // 23219954 to 46439909 ns.
    const std::uint64_t start = gst_util_uint64_scale(framesScheduled_, GST_SECOND, sampleRate_);
    framesScheduled_ += buffer.frames;
    const std::uint64_t end = gst_util_uint64_scale(framesScheduled_, GST_SECOND, sampleRate_);
    GST_BUFFER_PTS(gstBuffer) = start;
    GST_BUFFER_DURATION(gstBuffer) = end - start;
    // `gst_app_src_push_buffer` takes ownership of the buffer whatever it returns, so the buffer
    // is not unreferenced here.
    if (gst_app_src_push_buffer(GST_APP_SRC(source_), gstBuffer) != GST_FLOW_OK)
        return false;
    // The buffer's end time, not its start, decides when its tag counts as heard.
    scheduled_.push_back({tag, end});
    return true;
}

bool AudioOutput::play(QString* error) {
    if (!pipeline_)
        return false;
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        if (error)
            *error = QStringLiteral("the audio sink cannot play");
        return false;
    }
    return true;
}

void AudioOutput::setVolume(float volume) {
    pendingVolume_ = std::clamp(volume, 0.0f, 1.0f);
    applyVolume();
}

void AudioOutput::applyVolume() {
    // With a sink volume, the volume element stays at 1.0 and the level goes to the sink, so the
    // two never multiply. Without one, the element alone carries the level; before `start` the
    // value is only kept.
    if (sinkVolume_) {
        g_object_set(volume_, "volume", 1.0, nullptr);
        gst_stream_volume_set_volume(GST_STREAM_VOLUME(sinkVolume_),
                                     GST_STREAM_VOLUME_FORMAT_LINEAR, double(pendingVolume_));
    } else if (volume_) {
        g_object_set(volume_, "volume", double(pendingVolume_), nullptr);
    }
}

void AudioOutput::stop() {
    if (sinkVolume_)
        gst_object_unref(sinkVolume_);
    sinkVolume_ = nullptr;
    if (pipeline_) {
        // Going to NULL before the unref stops the pipeline's streaming threads.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    pipeline_ = source_ = volume_ = nullptr;
    scheduled_.clear();
}

void AudioOutput::pollBus() {
    GstBus* bus = gst_element_get_bus(pipeline_);
    // Only errors and end of stream are taken off the bus. An error sets `failed_`, which makes
    // `schedule` refuse and `isRunning` report false; an end-of-stream message is simply dropped.
    while (GstMessage* message =
               gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* gerror = nullptr;
            gst_message_parse_error(message, &gerror, nullptr);
            failed_ = true;
            failureText_ = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("error");
            g_clear_error(&gerror);
        }
        gst_message_unref(message);
    }
    gst_object_unref(bus);
}

std::vector<std::uint64_t> AudioOutput::takePlayed() {
    std::vector<std::uint64_t> played;
    if (!pipeline_)
        return played;
    pollBus();
    gint64 position = 0;
    // While the position cannot be queried, for instance before preroll, nothing counts as played
    // and every tag stays queued.
    if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &position) || position < 0) {
        return played;
    }
    // For example, with the position at 30 ms and buffer ends at 23.2 ms and 46.4 ms, only the
    // first tag is returned and the second waits.
    while (!scheduled_.empty() && scheduled_.front().endNanoseconds <= std::uint64_t(position)) {
        played.push_back(scheduled_.front().tag);
        scheduled_.pop_front();
    }
    return played;
}

}  // namespace orvanta

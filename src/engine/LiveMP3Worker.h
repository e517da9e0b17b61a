/*
 * Declares the live-thread half of LiveMP3Playback. It is a QObject that owns an HTTP session and
 * data task, an ICY demultiplexer, a spectrum decoder and processor, and an audio output watched
 * by a poll timer. Callers on other threads reach it through the three Q_INVOKABLE methods.
 * Received bytes wait in a buffer until they are demultiplexed and decoded. Decoded buffers wait
 * in a map keyed by tag, each with any title that came with it.
 */
#pragma once

#include "engine/AudioOutput.h"
#include "engine/ICYAudioStream.h"
#include "engine/LiveMP3Playback.h"
#include "engine/StreamSpectrumDecoder.h"
#include "platform/HttpSession.h"
#include "spectrum/SpectrumProcessor.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <optional>

namespace orvanta {

// The part of LiveMP3Playback that lives on the live thread.
class LiveMP3Worker : public QObject {
    Q_OBJECT

public:
    LiveMP3Worker(QUrl url, std::shared_ptr<AudioSpectrumBuffer> spectrum,
                  LiveMP3Playback::Callbacks callbacks);
    ~LiveMP3Worker() override;

    Q_INVOKABLE void start(float volume);
    Q_INVOKABLE void setVolume(float volume);
    Q_INVOKABLE void stop();
    // Readable from any thread: the worker alone writes them.
    double played() const { return played_.load(std::memory_order_relaxed); }
    double queued() const { return queued_.load(std::memory_order_relaxed); }

private:
    bool acceptResponse(const HttpResponse& response);
    void receiveData(const QByteArray& data);
    void decodePending();
    void receivePcm(const PcmBuffer& buffer);
    void pollOutput();
    void analyse(const PcmBuffer& buffer);
    static constexpr size_t maxChannels = 8;
    // `reason` is logged: the engine only hears that the stream failed.
    void fail(const char* reason);

    // One decoded buffer, together with the stream title, if any, that belongs with it.
    struct PendingBuffer {
        PcmBuffer audio;
        std::optional<QString> title;
    };

    QUrl url_;
    LiveMP3Playback::Callbacks callbacks_;
    std::unique_ptr<HttpSession> session_;
    std::unique_ptr<DataTask> task_;
    std::unique_ptr<StreamSpectrumDecoder> decoder_;
    std::unique_ptr<SpectrumProcessor> processor_;
    AudioOutput output_;
    QTimer pollTimer_;
    ICYAudioStream icy_;
    // Bytes arrive in network-sized pieces that need not line up with ICY metadata blocks or MP3
    // frames, so they are held here between calls.
    QByteArray pendingBytes_;  // received, not yet demultiplexed and decoded
    std::optional<QString> pendingTitle_;
    // std::map keeps the entries in ascending tag order, and nextTag_ supplies the next key.
    std::map<std::uint64_t, PendingBuffer> scheduled_;
    std::uint64_t nextTag_ = 0;
    float volume_ = 1.0f;
    bool finished_ = false;
    bool started_ = false;
    bool outputReady_ = false;
    // Atomic doubles let played() and queued() be read without a lock, but the relaxed loads give
    // no ordering with the worker's other fields.
    std::atomic<double> played_ = 0;
    qint64 received_ = 0;
    std::atomic<double> queued_ = 0;
};

}  // namespace orvanta

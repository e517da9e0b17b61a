/*
 * Reads a stream over a second, silent HTTP connection on its own low-priority thread and turns
 * the decoded PCM into spectrum data. The reader owns the thread and a worker moved onto it. A
 * queued start opens the data task, whose head, body and completion callbacks drive accept,
 * receive and finish on that thread. The two sides share only the atomic Progress: the owner sets
 * cancelled, and the worker sets finished and counts parsed blocks. Both cancel and the destructor
 * wait on the reading thread.
 */
#include "engine/StreamSpectrumReader.h"

#include "engine/StreamSpectrumDecoder.h"
#include "platform/HttpSession.h"
#include "spectrum/SpectrumProcessor.h"

#include <QThread>

#include <atomic>
#include <vector>

namespace orvanta {

// Owner and worker each hold this through a shared pointer, and its atomics let either thread read
// or write it without locks.
struct StreamSpectrumReader::Progress {
    std::atomic<bool> cancelled = false;
    std::atomic<bool> finished = false;
    std::atomic<qint64> parsedBlocks = 0;
};

// The reader's state, living on the reading thread.
class StreamSpectrumReadingWorker : public QObject {
public:
    StreamSpectrumReadingWorker(QUrl url, std::shared_ptr<AudioSpectrumBuffer> spectrum,
                                std::shared_ptr<StreamSpectrumReader::Progress> progress)
        : url_(std::move(url)), spectrum_(std::move(spectrum)), progress_(std::move(progress)) {}

    // Destruction cancels the data task through finish before the worker's session and decoder are
    // released.
    ~StreamSpectrumReadingWorker() override { finish(); }

    void start() {
        // A worker finished before its queued start ran opens no connection.
        if (finished_)
            return;
        // Nothing is kept between connections: an ephemeral session.
        session_ = std::make_unique<HttpSession>();
        HttpRequest request(url_, StreamSpectrumReader::timeoutSeconds);
        // No in-band titles: every byte of the body is audio.
        request.setHeader("Icy-MetaData", "0");
        task_ = session_->startDataTask(
            request, {[this](const HttpResponse& response) { return accept(response); },
                      [this](const QByteArray& data) { receive(data); },
                      [this](const Outcome<Done>&) { finish(); }});
    }

    void finish() {
        if (finished_)
            return;
        // The flag is set before the task is cancelled, so any re-entry into finish returns at
        // once.
        finished_ = true;
        if (task_)
            task_->cancel();
        progress_->finished = true;
    }

private:
    bool accept(const HttpResponse& response) {
        // A non-HTTP answer, any status outside 200 to 299, or a cancellation that arrived before
        // the head ends the reader without reading the body.
        if (finished_ || progress_->cancelled || !response.isHTTP || response.status < 200 ||
            response.status > 299) {
            finish();
            return false;
        }
        // Processor and decoder exist only once a head is accepted, and receive drops data until
        // then. The decoder's format hint comes from the response MIME type.
        processor_ = std::make_unique<SpectrumProcessor>(spectrum_);
        decoder_ = std::make_unique<StreamSpectrumDecoder>(
            StreamSpectrumDecoder::hintForMimeType(response.mimeType()),
            [this](const PcmBuffer& buffer) { analyse(buffer); });
        return true;
    }

    void receive(const QByteArray& data) {
        if (finished_ || !decoder_)
            return;
        pending_.append(data);
        qsizetype offset = 0;
        // With 5000 bytes pending, two 2048-byte blocks are parsed, the offset reaches 4096, and
        // 904 bytes wait for the next call.
        while (pending_.size() - offset >= StreamSpectrumReader::blockSize) {
            // Checked before every block, so a cancellation waits for one
            // block at most even when the network delivered many at once.
            if (progress_->cancelled) {
                finish();
                return;
            }
            // A decoder refusal ends the reading for good.
            if (!decoder_->parse(pending_.constData() + offset, StreamSpectrumReader::blockSize)) {
                finish();
                return;
            }
            offset += StreamSpectrumReader::blockSize;
            ++progress_->parsedBlocks;
        }
        // Consumed bytes are removed once per call, not once per block.
        pending_.remove(0, offset);
    }

    void analyse(const PcmBuffer& buffer) {
        if (buffer.frames <= 0 || buffer.channels <= 0 || buffer.sampleRate <= 0)
            return;
        // The processor is reconfigured only when the rate or channel count changes, always as
        // planar layout, and the plane list is resized to match.
        if (buffer.sampleRate != sampleRate_ || buffer.channels != channels_) {
            sampleRate_ = buffer.sampleRate;
            channels_ = buffer.channels;
            processor_->configure(
                PcmFormat{double(sampleRate_), channels_, PcmFormat::Layout::Planar});
            planes_.resize(size_t(channels_));
        }
        // The plane pointers point into this buffer and are refreshed on every call.
        for (int channel = 0; channel < channels_; ++channel)
            planes_[size_t(channel)] = buffer.plane(channel);
        processor_->process(std::span<const float* const>(planes_), buffer.frames);
    }

    QUrl url_;
    std::shared_ptr<AudioSpectrumBuffer> spectrum_;
    std::shared_ptr<StreamSpectrumReader::Progress> progress_;
    std::unique_ptr<HttpSession> session_;
    std::unique_ptr<DataTask> task_;
    std::unique_ptr<SpectrumProcessor> processor_;
    std::unique_ptr<StreamSpectrumDecoder> decoder_;
    QByteArray pending_;
    std::vector<const float*> planes_;
    int sampleRate_ = 0;
    int channels_ = 0;
    bool finished_ = false;
};

StreamSpectrumReader::StreamSpectrumReader(QUrl url, std::shared_ptr<AudioSpectrumBuffer> spectrum)
    : progress_(std::make_shared<Progress>()), thread_(std::make_unique<QThread>()) {
    thread_->setObjectName(QStringLiteral("com.orvanta.radio.stream-spectrum"));
    // The worker has no parent. It lives on the reading thread and is deleted there by the
    // destructor.
    worker_ = new StreamSpectrumReadingWorker(std::move(url), std::move(spectrum), progress_);
    worker_->moveToThread(thread_.get());
    thread_->start(QThread::LowPriority);
    // The start call is queued, so it runs on the reading thread once that thread's event loop
    // picks it up.
    QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->start(); });
}

StreamSpectrumReader::~StreamSpectrumReader() {
    // Setting the flag first makes a running receive loop stop before its next block, so the
    // blocking delete below waits for one block at most.
    progress_->cancelled = true;
    // The worker's network objects belong to the reading thread: free them there.
    QMetaObject::invokeMethod(
        worker_, [worker = worker_] { delete worker; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

void StreamSpectrumReader::cancel() {
    progress_->cancelled = true;
    // A blocking queued call made from the reading thread itself would wait on its own thread, so
    // finish is called directly there.
    if (QThread::currentThread() == thread_.get()) {
        worker_->finish();
        return;
    }
    // The call blocks until finish has run on the reading thread, so after it returns no further
    // block is decoded.
    QMetaObject::invokeMethod(
        worker_, [worker = worker_] { worker->finish(); }, Qt::BlockingQueuedConnection);
}

bool StreamSpectrumReader::isFinished() const {
    return progress_->finished;
}

qint64 StreamSpectrumReader::parsedBlocks() const {
    return progress_->parsedBlocks;
}

}  // namespace orvanta

/*
 * Runs one playback attempt per generation. play stops the previous attempt and then takes one of
 * two paths. Catalog live streams go to LiveMP3Playback, whose callbacks are queued onto the
 * engine's thread and dropped if the generation has changed by then. Everything else goes to the
 * platform path: a cancellable resolve coroutine, then attach, which wires generation-tagged
 * player callbacks and starts the platform player. checkProgress watches played time, switches a
 * stalled live stream to the platform path, and reports a silent platform player as failed. Timed
 * metadata from the player is reduced to song fields and reported only when it changes.
 */
#include "engine/RadioPlaybackEngine.h"

#include "engine/EngineTexts.h"
#include "engine/GstPlatformPlayer.h"
#include "engine/GstSupport.h"
#include "engine/PlaylistResolver.h"
#include "engine/StreamProbe.h"
#include "engine/StreamResponseError.h"
#include "engine/StreamSpectrumReader.h"
#include "nowplaying/RadioMetadataText.h"
#include "platform/HttpSession.h"
#include "stations/CatalogAddress.h"

#include <QPointer>

#include <cmath>

namespace orvanta {

RadioPlaybackEngine::RadioPlaybackEngine(Clock& clock, PlayerFactory makePlayer, Resolver resolve,
                                         SpectrumReader readSpectrum, QObject* parent)
    : QObject(parent),
      clock_(clock),
      makePlayer_(std::move(makePlayer)),
      resolve_(std::move(resolve)),
      readSpectrum_(std::move(readSpectrum)),
      spectrum_(std::make_shared<AudioSpectrumBuffer>(clock)),
      player_(makePlayer_()) {
    warmUpGStreamer();
    // The buffer's flag starts out matching spectrumActive_, which setSpectrumActive's early
    // return relies on.
    spectrum_->setAnalysisActive(spectrumActive_);
    lastProgress_ = clock_.now();
}

RadioPlaybackEngine::~RadioPlaybackEngine() {
    // probeAndAttach ties itself to lifetime_, which is ended before stop() tears down the
    // attempt.
    lifetime_.end();
    stop();
}

std::unique_ptr<RadioPlaybackEngine> RadioPlaybackEngine::makeDefault(Clock& clock) {
    // A station's address may be a playlist link: what plays is its stream.
    auto streams = std::make_shared<PlaylistResolver>(HttpSession::shared(), clock);
    return std::make_unique<RadioPlaybackEngine>(
        clock, [] { return std::make_unique<GstPlatformPlayer>(); },
        [streams](WebUrl url, CancelToken token) -> Task<Outcome<WebUrl>> {
            // Only the stream address is passed on; the fromPlaylist flag is dropped here.
            const Outcome<ResolvedStream> result = co_await streams->streamFor(url, token);
            if (!result)
                co_return result.propagate<WebUrl>();
            co_return result->stream;
        },
        [](const WebUrl& url, std::shared_ptr<AudioSpectrumBuffer> spectrum) {
            // A type-erased handle: the reader runs until spectrumTask_ releases it.
            return std::shared_ptr<void>(
                std::make_shared<StreamSpectrumReader>(url.toQUrl(), std::move(spectrum)));
        });
}

// The failure is permanent for a permanent HTTP status, a TLS failure, or a playlist or validation
// refusal. Only TLS gets its own message, and any Retry-After from an HTTP refusal is passed
// through.
EngineFailure RadioPlaybackEngine::failureOfCheck(const Failure& failure) {
    const bool tls = failure.isTLSFailure();
    const std::optional<StreamResponseError> response = StreamResponseError::from(failure);
    const bool permanentStatus = response && isPermanentStatus(response->status);
    // A playlist that leads to no stream stays so until someone edits it.
    const bool badPlaylist =
        failure.domain == PlaylistFailure::domain || failure.domain == ErrorDomain::validation;
    return EngineFailure{permanentStatus || tls || badPlaylist,
                         tls ? EngineTexts::tlsCheckFailed : EngineTexts::temporarilyUnavailable,
                         response ? response->retryAfter : std::nullopt};
}

void RadioPlaybackEngine::send(const EngineEvent& event, qint64 generation) {
    // Only a playing event of the current attempt refreshes lastHeard_; every event is forwarded
    // with its generation either way.
    if (event.kind == EngineEvent::Kind::playing && activeGeneration_ == generation)
        noteHeard();
    if (onEvent_)
        onEvent_(event, generation);
}

void RadioPlaybackEngine::setVolume(float volume) {
    player_->setVolume(clampedVolume(volume));
    // The live player has no mute of its own, so liveVolume() sends 0 while muted.
    if (live_)
        live_->setLiveVolume(liveVolume());
}

void RadioPlaybackEngine::setMuted(bool muted) {
    player_->setMuted(muted);
    if (live_)
        live_->setLiveVolume(liveVolume());
}

void RadioPlaybackEngine::setSpectrumActive(bool active) {
    if (active == spectrumActive_)
        return;
    spectrumActive_ = active;
    spectrum_->setAnalysisActive(active);
}

void RadioPlaybackEngine::noteHeard() {
    lastHeard_ = Heard{requestedUrl_, clock_.now()};
}

bool RadioPlaybackEngine::heardRecently(const WebUrl& url) const {
    // Example: last heard at t=100, a refusal at t=219 counts as recent (119 < 120), while one at
    // t=220 does not.
    return lastHeard_ && lastHeard_->url == url &&
           clock_.now() - lastHeard_->at < restartGraceSeconds;
}

void RadioPlaybackEngine::play(const WebUrl& url, qint64 generation) {
    // Stopping first cancels the previous attempt's live player, probe and player callbacks before
    // the new generation is recorded.
    stop();
    activeGeneration_ = generation;
    requestedUrl_ = url;
    if (isCatalogLiveStream(url)) {
        // The live player always connects to the programme's canonical address.
        const WebUrl canonical = canonicalStreamURL(url);
        lastProgress_ = clock_.now();
        lastTime_ = 0;
        // The QPointer lets a queued lambda notice that the engine was destroyed before it ran.
        QPointer<RadioPlaybackEngine> engine(this);
        // Live events arrive on the live thread; each is re-checked on the
        // main thread against the attempt that is current by then.
        auto onMain = [engine, generation](auto action) {
            QMetaObject::invokeMethod(
                engine.data(),
                [engine, generation, action] {
                    if (!engine || engine->activeGeneration_ != generation || !engine->live_)
                        return;
                    action(*engine);
                },
                Qt::QueuedConnection);
        };
        // The three callbacks are playing, a title (sent as streamTitle with artist and title
        // empty), and failure, which moves to the platform path using the requested address rather
        // than the canonical one.
        LiveMP3Playback::Callbacks callbacks{
            [onMain] {
                onMain([](RadioPlaybackEngine& e) {
                    e.send(EngineEvent::playing(), *e.activeGeneration_);
                });
            },
            [onMain](const QString& title) {
                onMain([title](RadioPlaybackEngine& e) {
                    e.send(
                        EngineEvent::metadata(StreamSongFields{title, std::nullopt, std::nullopt}),
                        *e.activeGeneration_);
                });
            },
            [onMain, url] {
                onMain([url](RadioPlaybackEngine& e) {
                    e.fallBackToPlatform(url, *e.activeGeneration_);
                });
            }};
        // Kept for checkProgress, whose stall fallback uses the canonical address.
        liveUrl_ = canonical;
        live_ =
            std::make_unique<LiveMP3Playback>(canonical.toQUrl(), spectrum_, std::move(callbacks));
        live_->startLive(liveVolume());
        return;
    }
    runPlatformPath(url, generation);
}

void RadioPlaybackEngine::fallBackToPlatform(const WebUrl& url, qint64 generation) {
    if (live_) {
        live_->stopLive();
        live_.reset();
    }
    spectrum_->resetMotion();
    // The attempt continues under the same generation, so it is reported as buffering rather than
    // failed.
    send(EngineEvent::buffering(), generation);
    runPlatformPath(url, generation);
}

void RadioPlaybackEngine::runPlatformPath(const WebUrl& url, qint64 generation) {
    // Each platform attempt gets a fresh cancel source, which stop() cancels.
    probeTask_.emplace();
    detach(probeAndAttach(url, generation, probeTask_->token()));
}

Task<Done> RadioPlaybackEngine::probeAndAttach(WebUrl url, qint64 generation, CancelToken token) {
    co_await tieTo(lifetime_);
    const Outcome<WebUrl> resolved = co_await resolve_(url, token);
    // A cancelled or superseded check ends silently, without an event.
    if (resolved.cancelled() || token.isCancelled())
        co_return Done{};
    if (activeGeneration_ != generation)
        co_return Done{};
    if (resolved.ok()) {
        attach(*resolved, generation);
        co_return Done{};
    }
    EngineFailure failure = failureOfCheck(resolved.failure());
    // Icecast answers 404 for a mount whose source is restarting: an address
    // that played a moment ago is retried rather than given up on. A refused
    // certificate stays final.
    if (failure.permanent && !resolved.failure().isTLSFailure() && heardRecently(requestedUrl_))
        failure.permanent = false;
    send(EngineEvent::failed(failure), generation);
    co_return Done{};
}

void RadioPlaybackEngine::connectPlayer(qint64 generation) {
    // Player reports carry the generation of the item they belong to; the
    // coordinator drops those of an older attempt.
    PlatformPlayer::Callbacks callbacks;
    callbacks.timeControlChanged = [this, generation](PlatformPlayer::TimeControl control) {
        // waiting maps to buffering and playing maps to playing; other states send nothing.
        if (control == PlatformPlayer::TimeControl::waiting)
            send(EngineEvent::buffering(), generation);
        if (control == PlatformPlayer::TimeControl::playing)
            send(EngineEvent::playing(), generation);
    };
    callbacks.itemFailed = [this, generation](const Failure& failure) {
        // A TLS failure of the item is permanent, while other item failures are not.
        const bool tls = failure.isTLSFailure();
        send(EngineEvent::failed(EngineFailure{
                 tls, tls ? EngineTexts::unavailable : EngineTexts::streamError, std::nullopt}),
             generation);
    };
    callbacks.playedToEnd = [this, generation] {
        send(EngineEvent::failed(EngineFailure{false, EngineTexts::streamEnded, std::nullopt}),
             generation);
    };
    callbacks.position = [this, generation](double seconds) {
        if (activeGeneration_ != generation)
            return;
        // Only a finite position that moves forward counts as progress; a repeated or smaller
        // position leaves the stall clock running.
        if (std::isfinite(seconds) && seconds > lastTime_) {
            lastTime_ = seconds;
            lastProgress_ = clock_.now();
            noteHeard();
        }
    };
    callbacks.metadata = [this, generation](const QList<TimedMetadataItem>& items, double start) {
        if (activeGeneration_ != generation)
            return;
        if (auto fields = mergeTimedMetadata(timed_, fieldsOfGroup(items), start)) {
            send(EngineEvent::metadata(*fields), generation);
        }
    };
    player_->setCallbacks(std::move(callbacks));
}

void RadioPlaybackEngine::attach(const WebUrl& url, qint64 generation) {
    timed_ = TimedFieldsState{};
    connectPlayer(generation);
    // The tap goes in while the player is still idle: once an item is
    // attached the player's streaming threads may already be feeding it.
    if (!player_->installSpectrumTap(spectrum_) && readSpectrum_) {
        spectrumTask_ = readSpectrum_(url, spectrum_);
    }
    player_->attach(url.toQUrl());
    // Reset after attach, so position reports of the new item start from zero.
    lastTime_ = 0;
    lastProgress_ = clock_.now();
    player_->play();
}

void RadioPlaybackEngine::stop() {
    if (live_) {
        live_->stopLive();
        live_.reset();
    }
    // Dropping the handle ends any spectrum reader.
    spectrumTask_.reset();
    spectrum_->resetMotion();
    if (probeTask_) {
        probeTask_->cancel();
        probeTask_.reset();
    }
    // With no generation, queued live callbacks and position or metadata reports for the old
    // attempt are ignored.
    activeGeneration_.reset();
    player_->setCallbacks({});
    player_->clear();
}

void RadioPlaybackEngine::resetPlayer() {
    // Volume and mute carry over to the new player.
    const float volume = player_->volume();
    const bool muted = player_->isMuted();
    stop();
    player_ = makePlayer_();
    player_->setVolume(volume);
    player_->setMuted(muted);
}

void RadioPlaybackEngine::checkProgress() {
    if (!activeGeneration_)
        return;
    const double now = clock_.now();
    if (live_) {
        // lastTime_ was reset to 0 in play, so the first played seconds count as progress.
        const double played = live_->playedSeconds();
        if (played > lastTime_) {
            lastTime_ = played;
            lastProgress_ = now;
            noteHeard();
        } else if (now - lastProgress_ > liveStallSeconds) {
            fallBackToPlatform(liveUrl_, *activeGeneration_);
        }
        return;
    }
    // Applies only while the player reports playing; after 10 s or more without position progress
    // it sends a non-permanent no-audio failure on each check.
    if (player_->timeControl() == PlatformPlayer::TimeControl::playing &&
        now - lastProgress_ >= platformStallSeconds) {
        send(EngineEvent::failed(EngineFailure{false, EngineTexts::noAudio, std::nullopt}),
             *activeGeneration_);
    }
}

StreamSongFields RadioPlaybackEngine::fieldsOfGroup(const QList<TimedMetadataItem>& items) {
    StreamSongFields fields;
    for (const TimedMetadataItem& item : items) {
        if (!item.value)
            continue;  // an unreadable value skips the item
        // Identifiers are compared in lowercase, while commonKey is compared as it stands.
        const QString identifier = item.identifier.toLower();
        const QString& value = *item.value;
        const bool usable = !RadioMetadataText::clean(value).isEmpty();
        // The stream title is kept even if cleaning leaves it empty, whereas artist and title are
        // kept only when cleaning leaves text; a later item of the same kind overwrites an earlier
        // one.
        if (identifier == QLatin1String("icy/streamtitle")) {
            fields.streamTitle = value;
        } else if (item.commonKey == QLatin1String("artist") ||
                   identifier == QLatin1String("id3/tpe1") ||
                   identifier == QLatin1String("icy/artist") ||
                   identifier == QLatin1String("icy/streamartist")) {
            if (usable)
                fields.artist = value;
        } else if (item.commonKey == QLatin1String("title") ||
                   identifier == QLatin1String("id3/tit2") ||
                   identifier == QLatin1String("icy/title")) {
            if (usable)
                fields.title = value;
        }
    }
    return fields;
}

std::optional<StreamSongFields> RadioPlaybackEngine::mergeTimedMetadata(
    TimedFieldsState& state, const StreamSongFields& group, double time) {
    if (!group.streamTitle && !group.title && !group.artist)
        return std::nullopt;
    // A group older than the newest time is dropped. A non-finite time is never older, and it
    // leaves state.time unchanged.
    if (std::isfinite(time) && time < state.time)
        return std::nullopt;
    const bool sameTime = std::isfinite(time) && time == state.time;
    auto compatible = [](const std::optional<QString>& a, const std::optional<QString>& b) {
        return !a || !b || *a == *b;
    };
    // At the same time, with no conflicting title or stream title, new values are merged over the
    // old ones; otherwise the group replaces them. Example: at t=5 {streamTitle A} then {artist B}
    // merge to {A, B}, and at t=6 {streamTitle C} replaces both, dropping B.
    if (sameTime && compatible(group.title, state.fields.title) &&
        compatible(group.streamTitle, state.fields.streamTitle)) {
        if (group.streamTitle)
            state.fields.streamTitle = group.streamTitle;
        if (group.title)
            state.fields.title = group.title;
        if (group.artist)
            state.fields.artist = group.artist;
    } else {
        state.fields = group;
    }
    if (std::isfinite(time))
        state.time = time;
    // An artist alone is never reported.
    if (!state.fields.title && !state.fields.streamTitle)
        return std::nullopt;
    if (state.reported == state.fields)
        return std::nullopt;
    state.reported = state.fields;
    return state.fields;
}

}  // namespace orvanta

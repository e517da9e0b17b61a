/*
 * Pure functions that turn station records and playback phases into the texts and pictures the
 * windows show. House programmes are found by taking the house path of a station's stream address
 * and looking it up in the fixed programmes list. Pictures fall back from a station's own artwork
 * to a picture on the image origin for a fixed set of stream keys. movedOrder computes the order
 * after several elements are dragged to one place.
 */
#include "app/model/StationPresentation.h"

#include "app/model/ModelTexts.h"
#include "platform/Deployment.h"
#include "stations/CatalogAddress.h"

#include <algorithm>
#include <set>

namespace orvanta::StationPresentation {

const QList<Programme>& programmes() {
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program.
    static const QList<Programme> all{
        {QStringLiteral("/worship"), ModelTexts::worshipSeed, ModelTexts::worshipGenre},
        {QStringLiteral("/ukraine"), ModelTexts::ukraineSeed, ModelTexts::ukraineGenre},
        {QStringLiteral("/lounge"), ModelTexts::loungeSeed, ModelTexts::loungeGenre},
    };
    return all;
}

namespace {

// Null when the station has no stream, its address has no house path, or that path is not among
// the programmes.
const Programme* programmeOf(const Station& station) {
    if (!station.stream)
        return nullptr;
    const std::optional<QString> path = housePath(station.stream->url);
    if (!path)
        return nullptr;
    const auto& all = programmes();
    // The projection compares each programme's path with the path found in the stream address.
    const auto found = std::ranges::find(all, *path, &Programme::path);
    return found == all.end() ? nullptr : &*found;
}

}  // namespace

bool isFeatured(const Station& station) {
    return station.stream && isHouseProgramme(station.stream->url);
}

QString genreLine(const std::optional<Station>& station) {
    if (!station)
        return ModelTexts::noStationSubtitle;
    if (const Programme* programme = programmeOf(*station))
        return programme->genre;
    // Falls back from the programme's genre to the station's own subtitle, then to the internet
    // radio text.
    return station->displaySubtitle().value_or(ModelTexts::internetRadio);
}

QString qualityLine(const std::optional<Station>& station) {
    // Any missing piece (station, stream or bit rate) gives the generic line, even when the MIME
    // type is known.
    if (!station || !station->stream || !station->stream->bitrateKbps)
        return ModelTexts::onlineRadio;
    // Only an exact "audio/mpeg" is named MP3; 128 kbps of audio/mpeg gives "128", the separator
    // and "MP3".
    const QString format = station->stream->mimeType == u"audio/mpeg" ? QStringLiteral("MP3")
                                                                      : ModelTexts::audioFormat;
    return QString::number(*station->stream->bitrateKbps) + ModelTexts::bitrateSeparator + format;
}

QString statusText(PlaybackPhase phase) {
    switch (phase) {
        case PlaybackPhase::idle:
            return ModelTexts::statusIdle;
        case PlaybackPhase::connecting:
        case PlaybackPhase::buffering:
        case PlaybackPhase::reconnecting:
            return ModelTexts::statusConnecting;
        case PlaybackPhase::playing:
            return ModelTexts::statusPlaying;
        case PlaybackPhase::paused:
            return ModelTexts::statusPaused;
        case PlaybackPhase::interrupted:
            return ModelTexts::statusInterrupted;
        case PlaybackPhase::failed:
            return ModelTexts::statusFailed;
    }
    // Reached only for a value outside the listed phases.
    return ModelTexts::statusIdle;
}

std::optional<QUrl> stationArtworkURL(const Station& station) {
    // A station's own artwork wins, even for a house programme.
    if (station.artworkUrl)
        return station.artworkUrl->toQUrl();
    static const QStringList pictured{QStringLiteral("/worship"), QStringLiteral("/ukraine"),
                                      QStringLiteral("/lounge"), QStringLiteral("/spotify")};
    const std::optional<QString> key = station.streamKey();
    if (!key || !pictured.contains(*key))
        return std::nullopt;
    QUrl address = Deployment::imageOrigin();
    // Key "/worship" gives the path "/images/radio/worship.jpg" on the image origin.
    address.setPath(QStringLiteral("/images/radio") + *key + QStringLiteral(".jpg"));
    return address;
}

QString seedAddress(const QString& path) {
    QUrl address = Deployment::catalogOrigin();
    // setPath replaces whatever path the origin carried.
    address.setPath(path);
    return address.toString();
}

std::optional<QStringList> movedOrder(const QStringList& order, const QList<int>& offsets,
                                      int destination) {
    const int count = static_cast<int>(order.size());
    // A destination equal to the count is allowed and means the end of the list.
    if (destination < 0 || destination > count)
        return std::nullopt;
    // A set, so an offset given twice moves its element only once.
    std::set<int> moving;
    for (int offset : offsets) {
        // One offset out of range refuses the whole move.
        if (offset < 0 || offset >= count)
            return std::nullopt;
        moving.insert(offset);
    }
    QStringList moved;
    QStringList before;  // stays in front of the destination
    QStringList after;
    // Moved elements keep their list order, whatever order the offsets came in: [a,b,c,d] with
    // offsets {3,0} and destination 2 gives before [b], moved [a,d], after [c], so [b,a,d,c].
    for (int i = 0; i < count; ++i) {
        if (moving.contains(i))
            moved.append(order[i]);
        else if (i < destination)
            before.append(order[i]);
        else
            after.append(order[i]);
    }
    return before + moved + after;
}

}  // namespace orvanta::StationPresentation

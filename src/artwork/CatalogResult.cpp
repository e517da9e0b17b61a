/*
 * Turns catalog search answers into Result records that share one shape. iTunes JSON is decoded
 * field by field through readResult, and a Deezer track is mapped onto the same fields.
 */
#include "artwork/CatalogResult.h"

#include "platform/JsonReader.h"

#include <QStringList>

namespace orvanta::CatalogMatching {

using namespace Qt::Literals::StringLiterals;

namespace {

// Each field is read under the iTunes answer's key name. The object reader decides how a missing
// or mistyped field is treated.
void readResult(json::ObjectReader& fields, Result& result) {
    fields.read(u"artistName"_s, result.artistName);
    fields.read(u"trackName"_s, result.trackName);
    fields.read(u"collectionName"_s, result.collectionName);
    fields.read(u"artworkUrl100"_s, result.artworkUrl100);
    fields.read(u"trackViewUrl"_s, result.trackViewUrl);
    fields.read(u"kind"_s, result.kind);
}

// The list sits under "results", and each element is read with readResult.
void readResults(json::ObjectReader& fields, QList<Result>& results) {
    fields.readList(u"results"_s, results, readResult);
}

}  // namespace

Outcome<Result> Result::fromJson(const QJsonObject& object) {
    return json::decodeRecord<Result>(object, json::Place(), json::Style::keyed, readResult);
}

// Named contributors, joined by " & ", take precedence over the main artist. For example,
// contributors "A", "" and "B" give "A & B". The main artist's name is used only when no
// contributor has a name.
Result Result::fromDeezer(const DeezerTrack& track) {
    QStringList names;
    for (const DeezerTrack::Artist& contributor : track.contributors) {
        // An empty name names nobody; keeping it would leave a dangling " & ".
        if (contributor.name && !contributor.name->isEmpty())
            names.append(*contributor.name);
    }
    Result result;
    if (!names.isEmpty())
        result.artistName = names.join(" & "_L1);
    else if (track.artist)
        result.artistName = track.artist->name;
    result.trackName = track.title;
    if (track.album) {
        result.collectionName = track.album->title;
        // The big cover is preferred and the medium one is the fallback. When both are absent, the
        // artwork stays absent.
        result.artworkUrl100 =
            track.album->coverBig ? track.album->coverBig : track.album->coverMedium;
    }
    result.trackViewUrl = track.link;
    // Every Deezer track is labeled a song, whatever its own type field says.
    result.kind = u"song"_s;
    return result;
}

Outcome<QList<Result>> decodeITunesResults(const QByteArray& body) {
    return json::decodeRecordDocument<QList<Result>>(body, json::Style::keyed, readResults);
}

}  // namespace orvanta::CatalogMatching

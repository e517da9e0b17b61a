/*
 * Writes a track to a JSON object and reads it back through the shared keyed-record reader. Absent
 * optionals are left out when writing, and addresses are written fully percent-encoded, so the
 * stored text is ASCII.
 */
#include "nowplaying/RadioTrack.h"

#include "platform/JsonReader.h"

namespace orvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

void insertText(QJsonObject& object, QLatin1StringView key, const std::optional<QString>& value) {
    if (value)
        object.insert(key, *value);
}

void insertUrl(QJsonObject& object, QLatin1StringView key, const std::optional<QUrl>& value) {
    if (value)
        object.insert(key, value->toString(QUrl::FullyEncoded));
}

void readTrack(json::ObjectReader& fields, RadioTrack& track) {
    fields.read(u"title"_s, track.title);
    fields.read(u"artist"_s, track.artist);
    fields.read(u"album"_s, track.album);
    fields.read(u"artworkUrl"_s, track.artworkUrl);
    // The key is spelled "storeURL", unlike "artworkUrl"; both spellings must match toJson
    // exactly.
    fields.read(u"storeURL"_s, track.storeURL);
}

}  // namespace

QJsonObject RadioTrack::toJson() const {
    QJsonObject object;
    insertText(object, "title"_L1, title);
    insertText(object, "artist"_L1, artist);
    insertText(object, "album"_L1, album);
    insertUrl(object, "artworkUrl"_L1, artworkUrl);
    insertUrl(object, "storeURL"_L1, storeURL);
    return object;
}

Outcome<RadioTrack> RadioTrack::fromJson(const QJsonObject& object) {
    return json::decodeRecord<RadioTrack>(object, json::Place(), json::Style::keyed, readTrack);
}

}  // namespace orvanta

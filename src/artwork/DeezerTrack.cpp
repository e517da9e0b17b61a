/*
 * Decodes a Deezer track object with the keyed JSON reader, using nested readers for the main
 * artist, each contributor and the album.
 */
#include "artwork/DeezerTrack.h"

#include "platform/JsonReader.h"

namespace orvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

void readArtist(json::ObjectReader& fields, DeezerTrack::Artist& artist) {
    fields.read(u"name"_s, artist.name);
}

void readAlbum(json::ObjectReader& fields, DeezerTrack::Album& album) {
    fields.read(u"title"_s, album.title);
    fields.read(u"cover_big"_s, album.coverBig);
    // Both cover sizes are kept; Result::fromDeezer decides which one to use.
    fields.read(u"cover_medium"_s, album.coverMedium);
}

void readTrack(json::ObjectReader& fields, DeezerTrack& track) {
    fields.read(u"id"_s, track.id);
    fields.read(u"title"_s, track.title);
    fields.readRecord(u"artist"_s, track.artist, readArtist);
    // A missing contributors list becomes an empty one, so callers can loop over it without
    // checking for absence.
    std::optional<QList<DeezerTrack::Artist>> contributors;
    fields.readList(u"contributors"_s, contributors, readArtist);
    track.contributors = contributors.value_or(QList<DeezerTrack::Artist>());
    fields.readRecord(u"album"_s, track.album, readAlbum);
    fields.read(u"link"_s, track.link);
    fields.read(u"type"_s, track.type);
}

}  // namespace

Outcome<DeezerTrack> DeezerTrack::fromJson(const QJsonObject& object) {
    return json::decodeRecord<DeezerTrack>(object, json::Place(), json::Style::keyed, readTrack);
}

}  // namespace orvanta

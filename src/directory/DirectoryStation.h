#pragma once

#include "platform/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace orvanta {

// What the public station directory (Radio Browser) asks about: a name, a
// tag and a country, each optional; empty parts are left out of the request.
struct DirectoryQuery {
    QString text;
    QString tag;
    QString countryCode;

    bool isEmpty() const {
        return text.trimmed().isEmpty() && tag.trimmed().isEmpty() &&
               countryCode.trimmed().isEmpty();
    }
    friend bool operator==(const DirectoryQuery&, const DirectoryQuery&) = default;
};

// One station of the directory's answer, with the fields the program uses.
struct DirectoryStation {
    QString uuid;                 // "stationuuid", lower case as the directory writes it
    QString name;                 // trimmed
    QString streamUrl;            // "url_resolved", exactly as given: the address rules judge it
    std::optional<QUrl> favicon;  // an https picture address; none when absent or unusable
    QStringList tags;             // "tags" split at commas, trimmed, empty ones dropped
    QString countryCode;          // upper case; may be empty
    QString codec;                // "MP3", "AAC", ...; may be empty
    qint64 bitrate = 0;           // kbit/s; 0 when unknown
    bool hls = false;

    friend bool operator==(const DirectoryStation&, const DirectoryStation&) = default;
};

namespace DirectoryAnswer {

// Answers are refused beyond this size, before they are decoded.
inline constexpr qint64 maximumBodyBytes = 256 * 1024;
// The most stations asked for, and kept from an answer.
inline constexpr int maximumResults = 50;

// The search address on a directory server's origin: by name, tag and
// country, broken streams hidden, the most listened to first.
QUrl searchUrl(const QUrl& origin, const DirectoryQuery& query);
// Where a listener's choice of a station is reported.
QUrl clickUrl(const QUrl& origin, const QString& stationUuid);

// The answer of a search: a JSON array of station objects. The fields used
// must have their JSON types and a station's UUID must be one, or the whole
// answer fails; unknown keys are ignored. Stations with an empty name or
// address are left out, and at most `maximumResults` are kept.
Outcome<QList<DirectoryStation>> decodeStations(QByteArrayView body);

}  // namespace DirectoryAnswer
}  // namespace orvanta

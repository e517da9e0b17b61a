/*
 * Builds the MusicBrainz recording query and interprets the search answers and Cover Art Archive
 * answers. rankRecordings decodes every recording strictly, so any mistyped field fails the whole
 * answer. It then keeps non-video recordings whose title and performers match the playing track,
 * and collects their official release groups that no secondary type excludes, once each and in
 * answer order. chooseCover decodes the image list the same way. It returns the best thumbnail of
 * the first approved front image that lies on the archive's hosts, rewritten to HTTPS. Each entry
 * point catches the DecodeError its helpers throw.
 */
#include "artwork/MusicBrainzAnswers.h"

#include "artwork/MatchingText.h"
#include "platform/Deployment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

namespace orvanta::MusicBrainzAnswers {

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace CatalogMatching;

// Build-time constant: the Internet Archive, where the cover archive keeps
// its images.
const QString internetArchiveHost = u"archive.org"_s;
// A release group that carries any of these secondary types is skipped.
const QStringList excludedSecondaryTypes{u"Compilation"_s, u"DJ-mix"_s, u"Mixtape/Street"_s,
                                         u"Live"_s};
// Longer texts never match: the matching texts take time that grows with the
// square of the length.
constexpr qsizetype longestMatchedText = 1000;

struct DecodeError {};

// Optional value of one JSON type: absent or null gives none, another type
// fails.
std::optional<QJsonValue> optionalOf(const QJsonObject& object, const QString& key,
                                     QJsonValue::Type type) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // A present value of the wrong type throws, and the calling entry point turns that into a
    // decoding failure.
    if (value.type() != type)
        throw DecodeError{};
    return value;
}

// A required value must be present, non-null and of the given type.
QJsonValue requiredOf(const QJsonObject& object, const QString& key, QJsonValue::Type type) {
    std::optional<QJsonValue> value = optionalOf(object, key, type);
    if (!value)
        throw DecodeError{};
    return *value;
}

QJsonObject asObject(const QJsonValue& value) {
    if (!value.isObject())
        throw DecodeError{};
    return value.toObject();
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key) {
    if (std::optional<QJsonValue> value = optionalOf(object, key, QJsonValue::String))
        return value->toString();
    return std::nullopt;
}

struct Release {
    std::optional<QString> status;
    std::optional<QString> groupId;
    std::optional<QString> groupTitle;
    QStringList secondaryTypes;
};

struct Recording {
    QString title;
    QStringList performers;
    QList<Release> releases;
    bool video = false;
};

Release readRelease(const QJsonObject& object) {
    Release release;
    release.status = optionalText(object, u"status"_s);
    if (std::optional<QJsonValue> group =
            optionalOf(object, u"release-group"_s, QJsonValue::Object)) {
        const QJsonObject groupObject = group->toObject();
        // A release group that is present must have a string id; otherwise the whole answer fails.
        release.groupId = requiredOf(groupObject, u"id"_s, QJsonValue::String).toString();
        release.groupTitle = optionalText(groupObject, u"title"_s);
        if (std::optional<QJsonValue> types =
                optionalOf(groupObject, u"secondary-types"_s, QJsonValue::Array)) {
            for (const QJsonValue& type : types->toArray()) {
                // Every secondary type must be a string, even ones that would not exclude the
                // group.
                if (!type.isString())
                    throw DecodeError{};
                release.secondaryTypes.append(type.toString());
            }
        }
    }
    return release;
}

Recording readRecording(const QJsonObject& object) {
    Recording recording;
    recording.title = requiredOf(object, u"title"_s, QJsonValue::String).toString();
    if (std::optional<QJsonValue> credits =
            optionalOf(object, u"artist-credit"_s, QJsonValue::Array)) {
        for (const QJsonValue& creditValue : credits->toArray()) {
            const QJsonObject credit = asObject(creditValue);
            std::optional<QString> name = optionalText(credit, u"name"_s);
            std::optional<QString> artistName;
            if (std::optional<QJsonValue> artist =
                    optionalOf(credit, u"artist"_s, QJsonValue::Object))
                artistName = optionalText(artist->toObject(), u"name"_s);
            // The credited name is preferred over the artist's own name. A credit with neither
            // name adds no performer.
            if (name)
                recording.performers.append(*name);
            else if (artistName)
                recording.performers.append(*artistName);
        }
    }
    if (std::optional<QJsonValue> releases = optionalOf(object, u"releases"_s, QJsonValue::Array)) {
        for (const QJsonValue& release : releases->toArray())
            recording.releases.append(readRelease(asObject(release)));
    }
    // A missing video flag counts as not a video.
    if (std::optional<QJsonValue> video = optionalOf(object, u"video"_s, QJsonValue::Bool))
        recording.video = video->toBool();
    return recording;
}

bool isUuidText(const QString& text) {
    // The length check admits only the 36-character hyphenated form, and text that does not parse
    // is rejected.
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

// An empty query never matches. Otherwise there are two tries: the credited names plus any
// featured artists found in the recording's title, or the names alone.
bool performersMatch(const Recording& recording, const KeySet& query) {
    if (query.empty())
        return false;
    const QString names = recording.performers.join(" & "_L1);
    // The length bound is checked before the matching texts run.
    if (names.size() > longestMatchedText)
        return false;
    return artistKeys(names + u' ' + featuredArtists(recording.title)) == query ||
           artistKeys(names) == query;
}

// The host must equal the domain or be a subdomain of it. The required dot means "ia1.archive.org"
// is within "archive.org" but "notarchive.org" is not.
bool isWithin(const QString& host, const QString& domain) {
    return host == domain || host.endsWith(u'.' + domain);
}

}  // namespace

QString escaped(const QString& text) {
    QString result = text;
    result.replace(u'\\', "\\\\"_L1);
    result.replace(u'"', "\\\""_L1);
    return result;
}

QString searchQuery(const QString& displayTitle, const QString& displayArtist) {
    // The title goes in as its title key, and the artist goes in as displayed.
    return u"recording:\"%1\" AND artist:\"%2\""_s.arg(escaped(titleKey(displayTitle)),
                                                       escaped(displayArtist));
}

Outcome<QList<Candidate>> rankRecordings(const QByteArray& body, const QString& displayTitle,
                                         const QString& displayArtist) {
    QList<Recording> recordings;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Failure::decoding(u"The recording search answer is not a JSON object."_s);
    try {
        for (const QJsonValue& recording :
             requiredOf(document.object(), u"recordings"_s, QJsonValue::Array).toArray())
            recordings.append(readRecording(asObject(recording)));
    } catch (const DecodeError&) {
        return Failure::decoding(u"The recording search answer is malformed."_s);
    }

    // The query includes featured artists named in the display title, so a guest credited only
    // there still counts.
    const KeySet query = artistKeys(displayArtist + u' ' + featuredArtists(displayTitle));
    QList<Candidate> candidates;
    QSet<QString> taken;
    for (const Recording& recording : recordings) {
        // The length bound is checked before the title and performer matching.
        if (recording.video || recording.title.size() > longestMatchedText ||
            !titleCompatible(recording.title, displayTitle) ||
            !titleMatches(recording.title, displayTitle) || !performersMatch(recording, query))
            continue;
        for (const Release& release : recording.releases) {
            // The status must be exactly "Official", so a missing status also skips the release.
            if (release.status != u"Official"_s || !release.groupId ||
                !isUuidText(*release.groupId) || taken.contains(*release.groupId))
                continue;
            const bool excluded = std::any_of(
                release.secondaryTypes.begin(), release.secondaryTypes.end(),
                [](const QString& type) { return excludedSecondaryTypes.contains(type); });
            if (excluded)
                continue;
            // taken spans all recordings, so a group shared by several recordings appears once, at
            // its first place.
            taken.insert(*release.groupId);
            candidates.append(Candidate{*release.groupId, release.groupTitle});
        }
    }
    return candidates;
}

Outcome<std::optional<QUrl>> chooseCover(const QByteArray& body, const QUrl& coverArtOrigin) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Failure::decoding(u"The cover answer is not a JSON object."_s);
    struct Image {
        bool front = false;
        bool approved = false;
        QJsonObject thumbnails;
    };
    QList<Image> images;
    try {
        for (const QJsonValue& value :
             requiredOf(document.object(), u"images"_s, QJsonValue::Array).toArray()) {
            const QJsonObject object = asObject(value);
            Image image;
            if (auto front = optionalOf(object, u"front"_s, QJsonValue::Bool))
                image.front = front->toBool();
            if (auto approved = optionalOf(object, u"approved"_s, QJsonValue::Bool))
                image.approved = approved->toBool();
            if (auto thumbnails = optionalOf(object, u"thumbnails"_s, QJsonValue::Object)) {
                image.thumbnails = thumbnails->toObject();
                // Every thumbnail value must be a string, including sizes that are never chosen.
                for (const QJsonValue& thumbnail : image.thumbnails) {
                    if (!thumbnail.isString())
                        throw DecodeError{};
                }
            }
            images.append(image);
        }
    } catch (const DecodeError&) {
        return Failure::decoding(u"The cover answer is malformed."_s);
    }

    const QString archiveHost = coverArtOrigin.host().toLower();
    for (const Image& image : images) {
        if (!image.front || !image.approved || image.thumbnails.isEmpty())
            continue;
        QString text;
        // Sizes are tried in the order "500", "large", "250", and the first string found wins.
        for (const char* size : {"500", "large", "250"}) {
            const QJsonValue value = image.thumbnails.value(QLatin1String(size));
            if (value.isString()) {
                text = value.toString();
                break;
            }
        }
        // An empty address counts as no thumbnail, and the next image is tried.
        if (text.isEmpty())
            continue;
        // Strict parsing makes malformed text an invalid address, which is then skipped.
        QUrl url(text, QUrl::StrictMode);
        const QString host = url.host().toLower();
        const bool schemeOk = url.scheme() == "http"_L1 || url.scheme() == "https"_L1;
        const bool onArchive = host == archiveHost || isWithin(host, internetArchiveHost);
        // The port is the default one, or the one the cover archive is
        // reached on (a local set-up).
        const int port = url.port(-1);
        // A port other than 443 is accepted only on the cover archive's own host, and only when it
        // equals the port the archive is reached on.
        const bool portOk =
            port == -1 || port == 443 || (host == archiveHost && port == coverArtOrigin.port(-1));
        if (!url.isValid() || !schemeOk || !url.userName().isEmpty() || !url.password().isEmpty() ||
            !portOk || !onArchive)
            continue;
        // An http address is rewritten to https. A failing image moves on to the next one, never
        // to a failure.
        url.setScheme(u"https"_s);
        return std::optional<QUrl>(url);
    }
    // No qualifying image gives none, which differs from a decoding failure.
    return std::optional<QUrl>();
}

// The caller's host is compared as given, and the origin hosts are lowercased here.
bool isServiceHost(const QString& host, const QUrl& musicBrainzOrigin, const QUrl& coverArtOrigin) {
    return host == musicBrainzOrigin.host().toLower() || host == coverArtOrigin.host().toLower() ||
           isWithin(host, internetArchiveHost);
}

}  // namespace orvanta::MusicBrainzAnswers

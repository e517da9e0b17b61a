/*
 * Keeps one genre lookup result per map key and saves the whole map as one JSON object in the
 * PreferenceStore under stationGenresPreferenceKey. It also cleans genre text taken from streams
 * and decides whether a stored result is recent enough to reuse. readStationGenres and
 * writeStationGenres wrap decodeStationGenres and encodeStationGenres. Each entry is read by
 * readEntry and written by StationGenreEntry::toJson.
 */
#include "stations/StationGenreEntry.h"

#include "platform/JsonReader.h"
#include "stations/Graphemes.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace orvanta {

namespace {

constexpr qsizetype maxGenreLength = 80;
// 86400 seconds is 24 hours for an entry that found a genre; an entry without a genre goes stale
// after 21600 seconds, which is 6 hours.
constexpr qint64 freshWithGenreSeconds = 86400;
constexpr qint64 freshWithoutGenreSeconds = 21600;

// Scans Unicode scalars, so a format character outside the Basic Multilingual Plane is tested as
// one scalar rather than as two surrogates. Zero-width and direction marks count as format
// characters.
bool containsControl(const QString& text) {
    const QList<uint> scalars = text.toUcs4();
    return std::any_of(scalars.begin(), scalars.end(), [](uint scalar) {
        const QChar::Category category = QChar::category(char32_t(scalar));
        return category == QChar::Other_Control || category == QChar::Other_Format;
    });
}

// The whole genre must match, ignoring case: "N/A" is refused but "Unknown Rock" is kept.
bool isPlaceholder(const QString& genre) {
    static const std::array<QString, 5> placeholders = {
        QStringLiteral("unknown"), QStringLiteral("undefined"), QStringLiteral("null"),
        QStringLiteral("n/a"), QStringLiteral("-")};
    const QString lowered = genre.toLower();
    return std::find(placeholders.begin(), placeholders.end(), lowered) != placeholders.end();
}

// Splits at every QChar::isSpace character, tabs and line breaks included, and joins the words
// with single spaces. "  Jazz \t Funk " gives "Jazz Funk", and text made only of spaces gives an
// empty string.
QString collapseWhiteSpace(const QString& text) {
    QStringList words;
    QString word;
    for (QChar c : text) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words.push_back(std::exchange(word, QString()));
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words.push_back(word);
    return words.join(u' ');
}

void readEntry(json::ObjectReader& fields, StationGenreEntry& entry) {
    fields.read(QStringLiteral("genre"), entry.genre);
    fields.read(QStringLiteral("checkedAt"), entry.checkedAt);
    // Unlike station addresses, logoURL uses the strict parse, so a stored text must already be a
    // well-formed URL.
    fields.readText(QStringLiteral("logoURL"), entry.logoURL, WebUrl::parse, json::BadValue::url);
    fields.read(QStringLiteral("checkedLogo"), entry.checkedLogo);
}

}  // namespace

QJsonObject StationGenreEntry::toJson() const {
    QJsonObject object{{QStringLiteral("checkedAt"), json::referenceSeconds(checkedAt)}};
    if (genre)
        object.insert(QStringLiteral("genre"), *genre);
    if (logoURL)
        object.insert(QStringLiteral("logoURL"), logoURL->text());
    if (checkedLogo)
        object.insert(QStringLiteral("checkedLogo"), *checkedLogo);
    return object;
}

Outcome<StationGenreEntry> StationGenreEntry::fromJson(const QJsonValue& value,
                                                       const QString& path) {
    return json::decodeRecord<StationGenreEntry>(value, json::Place::at(path), json::Style::located,
                                                 readEntry);
}

QByteArray encodeStationGenres(const StationGenreEntries& entries) {
    QJsonObject object;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        object.insert(it.key(), it.value().toJson());
    }
    return json::serialise(object);
}

Outcome<StationGenreEntries> decodeStationGenres(const QByteArray& json) {
    return json::decodeMapDocument<StationGenreEntry>(json, json::Style::located, readEntry);
}

StationGenreEntries readStationGenres(const PreferenceStore& store) {
    const std::optional<QByteArray> stored = store.data(stationGenresPreferenceKey);
    if (!stored)
        return {};
    Outcome<StationGenreEntries> entries = decodeStationGenres(*stored);
    // Missing data and data that no longer decodes both give an empty map, and the failure is not
    // reported.
    return entries ? std::move(entries).value() : StationGenreEntries();
}

void writeStationGenres(PreferenceStore& store, const StationGenreEntries& entries) {
    store.setData(stationGenresPreferenceKey, encodeStationGenres(entries));
}

std::optional<QString> normalizeGenre(const std::optional<QString>& raw,
                                      const StreamTextCleaner& clean) {
    if (!raw)
        return std::nullopt;
    // A given cleaner replaces trimming. Whitespace is collapsed either way before any check, so
    // the length and placeholder tests see the tidied text; " N/A " is refused.
    const QString genre = collapseWhiteSpace(clean ? clean(*raw) : raw->trimmed());
    if (genre.isEmpty() || graphemeCount(genre) > maxGenreLength)
        return std::nullopt;
    if (containsControl(genre))
        return std::nullopt;
    // Angle brackets refuse markup such as "<b>Jazz</b>".
    if (genre.contains(u'<') || genre.contains(u'>'))
        return std::nullopt;
    if (isPlaceholder(genre))
        return std::nullopt;
    return genre;
}

bool isFresh(const StationGenreEntry& entry, const QDateTime& now) {
    if (!entry.checkedAt.isValid() || !now.isValid())
        return false;
    const qint64 elapsedMSecs = entry.checkedAt.msecsTo(now);
    const qint64 limitSeconds = entry.genre ? freshWithGenreSeconds : freshWithoutGenreSeconds;
    // A checkedAt later than now is not fresh. With a genre, 23 h 59 min elapsed is 86,340,000 ms,
    // which is under 86,400,000 and so fresh; exactly 24 hours is not.
    return elapsedMSecs >= 0 && elapsedMSecs < limitSeconds * 1000;
}

}  // namespace orvanta

#pragma once

#include "platform/Failure.h"
#include "platform/Outcome.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <type_traits>

namespace orvanta::json {

// The one strict reader of the program's JSON records, stored ones and
// server answers alike. There are no defaults: a missing required key or a
// value of another type fails the whole record, and so does a text that
// does not hold what the field promises (an address, a UUID, Base64, a
// date). Optional fields read as none when absent or null. Numbers for
// integer fields must be whole and fit in 64 bits; JSON has one number type,
// so 42, 42.0 and 4.2e1 are the same value. Unknown keys are ignored.
//
// The first problem is kept and every later read does nothing, so a decoder
// reads its fields in order and looks at the outcome once.
//
// Input is bounded before it gets here: each caller refuses an oversized
// answer or file with an error of its own, before parsing. Nesting is bounded
// by Qt's parser, which refuses documents deeper than 1024 levels.

// How a problem is told. Stored records and the catalog document say where
// the problem sits ("stations[3].isEnabled: missing key"), so that a
// rejected file can be diagnosed from the message alone. The catalog
// server's answers and outside services' answers use the descriptions of a
// general-purpose decoder ("Missing key \"status\"", "Expected RFC 3339
// date"), which callers and logs already know.
enum class Style { located, keyed };

enum class Type { text, integer, boolean, number, object, array };

// Texts that are the right JSON type but do not hold a value of the field.
enum class BadValue { url, uuid, base64, dateOutOfRange, rfc3339Date };

// Where a value sits in its document.
struct Place {
    QString path;  // "stations[3].stream"; empty for the whole document
    QString key;   // the key it is stored under (the array's key for an element)
    bool element = false;

    // A record decoded on its own whose position a caller already knows.
    static Place at(const QString& path);
    Place member(const QString& memberKey) const;
    Place item(qsizetype index) const;
    // A member of an object used as a map: its key is data, so it is quoted.
    Place entry(const QString& mapKey) const;
};

class Problem {
public:
    explicit Problem(Style style) : style_(style) {}

    bool has() const { return !text_.isEmpty(); }
    const QString& text() const { return text_; }
    Failure failure() const { return Failure::decoding(text_); }

    // Each keeps the first problem only and returns false, for `return`
    // chains.
    bool notJson(const QString& error, qsizetype offset);
    bool missingKey(const Place& place);
    bool wrongType(const Place& place, Type expected, const QJsonValue& found);
    bool badValue(const Place& place, BadValue what);
    // A nested record decoded by its own decoder: its message is complete.
    bool adopt(const Failure& failure);

private:
    bool keep(QString text);

    Style style_;
    QString text_;
};

// Parses a whole document; a syntax error is a problem at the top level.
std::optional<QJsonValue> parseDocument(QByteArrayView bytes, Problem& problem);
QByteArray serialise(const QJsonValue& value);

// The canonical upper-case text of a UUID, and the strict reading of one:
// 36 characters, 8-4-4-4-12 hexadecimal digits of either case, no braces.
QString uuidText(const QUuid& id);
std::optional<QUuid> parseUuid(QStringView text);

// Dates as seconds since 2001-01-01 00:00:00 UTC.
double referenceSeconds(const QDateTime& time);
std::optional<QDateTime> fromReferenceSeconds(double seconds);

// Bytes as standard Base64 in its canonical padded form only: decoding and
// encoding again must give the same text, which rules out stray characters,
// missing padding, padding in the middle and line breaks.
std::optional<QByteArray> parseBase64(QStringView text);
QString base64Text(const QByteArray& bytes);

class ObjectReader;

template <typename T, typename Read>
std::optional<T> readRecord(const QJsonValue& value, const Place& place, Problem& problem,
                            Read readFields);

// Reads the fields of one JSON object.
class ObjectReader {
public:
    // Reports a problem and gives none when `value` is not an object.
    static std::optional<ObjectReader> open(const QJsonValue& value, Place place, Problem& problem);

    bool failed() const { return problem_.has(); }

    // Required fields: a missing key, null or a value of another type is a
    // problem.
    bool read(const QString& key, QString& out);
    bool read(const QString& key, qint64& out);
    bool read(const QString& key, bool& out);
    bool read(const QString& key, double& out);
    bool read(const QString& key, QUuid& out);
    bool read(const QString& key, QDateTime& out);   // seconds since 2001
    bool read(const QString& key, QByteArray& out);  // Base64 text
    bool read(const QString& key, QJsonObject& out);

    // Optional fields: an absent key or null gives none; anything else must
    // have the right type.
    template <typename T>
    bool read(const QString& key, std::optional<T>& out) {
        out.reset();
        if (!isPresent(key))
            return !failed();
        T value{};
        if (!read(key, value))
            return false;
        out = std::move(value);
        return true;
    }
    // An address as the catalog server's now-playing answers and outside
    // services write it: Qt's tolerant reading, and the empty text counts as
    // no address. (Station addresses are texts kept exactly; they go through
    // readText with their own parser.)
    bool read(const QString& key, std::optional<QUrl>& out);

    // A text field holding a value that `parse` reads (an address type of
    // its own, a date form of its own); a text it refuses is `what`.
    template <typename T, typename Parse>
    bool readText(const QString& key, T& out, Parse parse, BadValue what) {
        QString text;
        if (!read(key, text))
            return false;
        std::optional<T> value = parse(text);
        if (!value)
            return refuse(key, what);
        out = std::move(*value);
        return true;
    }
    template <typename T, typename Parse>
    bool readText(const QString& key, std::optional<T>& out, Parse parse, BadValue what) {
        out.reset();
        if (!isPresent(key))
            return !failed();
        T value{};
        if (!readText(key, value, parse, what))
            return false;
        out = std::move(value);
        return true;
    }

    // A nested record. `readFields` is either the record's field reader,
    // `void(ObjectReader&, T&)`, or its own decoder, taking the object
    // (`Outcome<T>(const QJsonObject&)`) or the value and its path
    // (`Outcome<T>(const QJsonValue&, const QString&)`).
    template <typename T, typename Read>
    bool readRecord(const QString& key, T& out, Read readFields) {
        QJsonValue value;
        if (!find(key, value))
            return false;
        std::optional<T> record =
            json::readRecord<T>(value, place_.member(key), problem_, readFields);
        if (!record)
            return false;
        out = std::move(*record);
        return true;
    }
    template <typename T, typename Read>
    bool readRecord(const QString& key, std::optional<T>& out, Read readFields) {
        out.reset();
        if (!isPresent(key))
            return !failed();
        T value{};
        if (!readRecord(key, value, readFields))
            return false;
        out = std::move(value);
        return true;
    }

    // An array of records, read as `readRecord` reads one.
    template <typename T, typename Read>
    bool readList(const QString& key, QList<T>& out, Read readFields);
    template <typename T, typename Read>
    bool readList(const QString& key, std::optional<QList<T>>& out, Read readFields) {
        out.reset();
        if (!isPresent(key))
            return !failed();
        QList<T> value;
        if (!readList(key, value, readFields))
            return false;
        out = std::move(value);
        return true;
    }

    // Reports that the field at `key` holds an unusable value, for rules the
    // record adds on top of the type (a date beyond any calendar).
    bool refuse(const QString& key, BadValue what);

private:
    ObjectReader(QJsonObject object, Place place, Problem& problem)
        : object_(std::move(object)), place_(std::move(place)), problem_(problem) {}

    // Absent keys and null values count as not present.
    bool isPresent(const QString& key) const;
    // The value at `key`; a missing key is a problem, as is reading at all
    // once there is one.
    bool find(const QString& key, QJsonValue& out);
    bool wrongType(const QString& key, const QJsonValue& value, Type expected);

    QJsonObject object_;
    Place place_;
    Problem& problem_;
};

// The record at `place`: an object read by a field reader or by the
// record's own decoder (see ObjectReader::readRecord).
template <typename T, typename Read>
std::optional<T> readRecord(const QJsonValue& value, const Place& place, Problem& problem,
                            Read readFields) {
    std::optional<ObjectReader> reader = ObjectReader::open(value, place, problem);
    if (!reader)
        return std::nullopt;
    if constexpr (std::is_invocable_v<Read, ObjectReader&, T&>) {
        T record{};
        readFields(*reader, record);
        if (problem.has())
            return std::nullopt;
        return record;
    } else {
        Outcome<T> decoded = [&] {
            if constexpr (std::is_invocable_v<Read, const QJsonObject&>)
                return readFields(value.toObject());
            else
                return readFields(value, place.path);
        }();
        if (!decoded) {
            problem.adopt(decoded.failure());
            return std::nullopt;
        }
        return std::move(decoded).value();
    }
}

// Every element of the array at `place`, each a record; the first bad one
// fails the whole list.
template <typename T, typename Read>
std::optional<QList<T>> readRecordList(const QJsonValue& value, const Place& place,
                                       Problem& problem, Read readFields) {
    if (!value.isArray()) {
        problem.wrongType(place, Type::array, value);
        return std::nullopt;
    }
    const QJsonArray elements = value.toArray();
    QList<T> records;
    records.reserve(elements.size());
    for (qsizetype index = 0; index < elements.size(); ++index) {
        std::optional<T> record =
            readRecord<T>(elements.at(index), place.item(index), problem, readFields);
        if (!record)
            return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

// Every member of the object at `place`, each a record under a key that is
// data (a map); the first bad one fails the whole map.
template <typename T, typename Read>
std::optional<QMap<QString, T>> readRecordMap(const QJsonValue& value, const Place& place,
                                              Problem& problem, Read readFields) {
    if (!value.isObject()) {
        problem.wrongType(place, Type::object, value);
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    QMap<QString, T> records;
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::optional<T> record =
            readRecord<T>(it.value(), place.entry(it.key()), problem, readFields);
        if (!record)
            return std::nullopt;
        records.insert(it.key(), std::move(*record));
    }
    return records;
}

template <typename T, typename Read>
bool ObjectReader::readList(const QString& key, QList<T>& out, Read readFields) {
    QJsonValue value;
    if (!find(key, value))
        return false;
    std::optional<QList<T>> records =
        readRecordList<T>(value, place_.member(key), problem_, readFields);
    if (!records)
        return false;
    out = std::move(*records);
    return true;
}

// Front ends that give the decoders' outcomes.

// One record that a caller has already taken out of its document.
template <typename T, typename Read>
Outcome<T> decodeRecord(const QJsonValue& value, const Place& place, Style style, Read readFields) {
    Problem problem(style);
    std::optional<T> record = readRecord<T>(value, place, problem, readFields);
    if (!record)
        return problem.failure();
    return std::move(*record);
}

// A whole document of bytes whose top level `readTop(value, place, problem)`
// reads: one of readRecord, readRecordList or readRecordMap with its reader.
template <typename T, typename ReadTop>
Outcome<T> decodeDocument(QByteArrayView bytes, Style style, ReadTop readTop) {
    Problem problem(style);
    const std::optional<QJsonValue> document = parseDocument(bytes, problem);
    if (!document)
        return problem.failure();
    std::optional<T> decoded = readTop(*document, Place(), problem);
    if (!decoded)
        return problem.failure();
    return std::move(*decoded);
}

// A document that is one record.
template <typename T, typename Read>
Outcome<T> decodeRecordDocument(QByteArrayView bytes, Style style, Read readFields) {
    return decodeDocument<T>(bytes, style,
                             [&](const QJsonValue& value, const Place& place, Problem& problem) {
                                 return readRecord<T>(value, place, problem, readFields);
                             });
}

// A document that is an array of records.
template <typename T, typename Read>
Outcome<QList<T>> decodeListDocument(QByteArrayView bytes, Style style, Read readFields) {
    return decodeDocument<QList<T>>(
        bytes, style, [&](const QJsonValue& value, const Place& place, Problem& problem) {
            return readRecordList<T>(value, place, problem, readFields);
        });
}

// A document that is an object mapping keys to records.
template <typename T, typename Read>
Outcome<QMap<QString, T>> decodeMapDocument(QByteArrayView bytes, Style style, Read readFields) {
    return decodeDocument<QMap<QString, T>>(
        bytes, style, [&](const QJsonValue& value, const Place& place, Problem& problem) {
            return readRecordMap<T>(value, place, problem, readFields);
        });
}

}  // namespace orvanta::json

/*
 * Reads typed values out of parsed JSON and records the first problem met in a Problem. The
 * problem is worded in one of two styles: keyed text naming the key, such as Missing key "id", or
 * text located by path, such as items[2].name: expected text, found number. Place builds that path
 * step by step through members, array items and map entries. ObjectReader's reads go through find,
 * which returns false at once when failed() is already true. Every problem method returns false,
 * so a read can return its report directly. Helpers convert UUIDs, Base64 text and dates counted
 * in seconds from 2001-01-01 UTC.
 */
#include "platform/JsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>

#include <cmath>

namespace orvanta::json {

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 referenceEpochMSecs = 978307200000LL;
// About ±3000 years: beyond that a date is certainly corrupt, and the
// conversion to milliseconds must not overflow.
constexpr double maxReferenceSeconds = 1e11;

// ASCII hex digits only; digits from other scripts fail.
bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Undefined, the value of a missing key, is named "nothing".
QString describeType(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Bool:
            return QStringLiteral("boolean");
        case QJsonValue::Double:
            return QStringLiteral("number");
        case QJsonValue::String:
            return QStringLiteral("text");
        case QJsonValue::Array:
            return QStringLiteral("array");
        case QJsonValue::Object:
            return QStringLiteral("object");
        case QJsonValue::Undefined:
            break;
    }
    return QStringLiteral("nothing");
}

QString typeName(Type type) {
    switch (type) {
        case Type::text:
            return QStringLiteral("text");
        case Type::integer:
            return QStringLiteral("64-bit integer");
        case Type::boolean:
            return QStringLiteral("boolean");
        case Type::number:
            return QStringLiteral("number");
        case Type::object:
            return QStringLiteral("object");
        case Type::array:
            return QStringLiteral("array");
    }
    return {};
}

// "a number", "an object"; texts go without an article.
QString typeWithArticle(Type type) {
    switch (type) {
        case Type::text:
            return typeName(type);
        case Type::object:
        case Type::array:
            return QStringLiteral("an ") + typeName(type);
        case Type::integer:
        case Type::boolean:
        case Type::number:
            break;
    }
    return QStringLiteral("a ") + typeName(type);
}

// Without a path the problem is placed at "top level".
QString located(const Place& place, const QString& problem) {
    return (place.path.isEmpty() ? QStringLiteral("top level") : place.path) +
           QStringLiteral(": ") + problem;
}

QString locatedBadValue(BadValue what) {
    switch (what) {
        case BadValue::url:
            return QStringLiteral("invalid URL");
        case BadValue::uuid:
            return QStringLiteral("invalid UUID");
        case BadValue::base64:
            return QStringLiteral("invalid Base64");
        case BadValue::dateOutOfRange:
            return QStringLiteral("date out of range");
        case BadValue::rfc3339Date:
            return QStringLiteral("invalid RFC 3339 date");
    }
    return {};
}

QString keyedBadValue(const Place& place, BadValue what) {
    switch (what) {
        case BadValue::url:
            return QStringLiteral("Invalid URL string for key \"%1\"").arg(place.key);
        case BadValue::uuid:
            return QStringLiteral("Invalid UUID string for key \"%1\"").arg(place.key);
        case BadValue::base64:
            return QStringLiteral("Invalid Base64 data for key \"%1\"").arg(place.key);
        case BadValue::dateOutOfRange:
            return QStringLiteral("Date out of range for key \"%1\"").arg(place.key);
        case BadValue::rfc3339Date:
            // Fixed text: it is the one description of a bad date callers know.
            return QStringLiteral("Expected RFC 3339 date");
    }
    return {};
}

// Three shapes. At top level: Expected a JSON object. Inside an array item, where the key is the
// array's: Expected a number in "items". Elsewhere: Expected an object for key "id".
QString keyedWrongType(const Place& place, Type expected) {
    if (place.path.isEmpty() && place.key.isEmpty())
        return QStringLiteral("Expected a JSON ") + typeName(expected);
    if (place.element)
        return QStringLiteral("Expected %1 in \"%2\"").arg(typeWithArticle(expected), place.key);
    return QStringLiteral("Expected %1 for key \"%2\"").arg(typeWithArticle(expected), place.key);
}

}  // namespace

// Starting from Place::at(""), member("items") gives path items. Then item(2) gives items[2],
// keeps key items and marks an element. Then member("name") gives items[2].name with key name, and
// entry("a b") on that gives items[2].name."a b".
Place Place::at(const QString& path) {
    return Place{path, QString(), false};
}

Place Place::member(const QString& memberKey) const {
    return Place{path.isEmpty() ? memberKey : path + u'.' + memberKey, memberKey, false};
}

Place Place::item(qsizetype index) const {
    return Place{path + u'[' + QString::number(index) + u']', key, true};
}

Place Place::entry(const QString& mapKey) const {
    const QString quoted = u'"' + mapKey + u'"';
    return Place{path.isEmpty() ? quoted : path + u'.' + quoted, mapKey, false};
}

// Only the first problem is kept, so the report names where reading first went wrong; false is
// always returned so a caller can end a read with the call.
bool Problem::keep(QString text) {
    if (!has())
        text_ = std::move(text);
    return false;
}

// The offset is Qt's parse-error offset into the bytes.
bool Problem::notJson(const QString& error, qsizetype offset) {
    if (style_ == Style::keyed)
        return keep(QStringLiteral("Malformed JSON at offset %1: %2").arg(offset).arg(error));
    return keep(located(Place(),
                        QStringLiteral("not valid JSON (%1 at offset %2)").arg(error).arg(offset)));
}

bool Problem::missingKey(const Place& place) {
    if (style_ == Style::keyed)
        return keep(QStringLiteral("Missing key \"%1\"").arg(place.key));
    return keep(located(place, QStringLiteral("missing key")));
}

bool Problem::wrongType(const Place& place, Type expected, const QJsonValue& found) {
    if (style_ == Style::keyed)
        return keep(keyedWrongType(place, expected));
    return keep(located(
        place,
        QStringLiteral("expected %1, found %2").arg(typeName(expected), describeType(found))));
}

bool Problem::badValue(const Place& place, BadValue what) {
    if (style_ == Style::keyed)
        return keep(keyedBadValue(place, what));
    return keep(located(place, locatedBadValue(what)));
}

bool Problem::adopt(const Failure& failure) {
    return keep(failure.message);
}

// On a parse error the problem gets Qt's message and offset; a document that is not an object is
// returned as its array value.
std::optional<QJsonValue> parseDocument(QByteArrayView bytes, Problem& problem) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError) {
        problem.notJson(error.errorString(), error.offset);
        return std::nullopt;
    }
    if (document.isObject())
        return QJsonValue(document.object());
    return QJsonValue(document.array());
}

// Compact text; anything that is not an array is written as an object.
QByteArray serialise(const QJsonValue& value) {
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Upper case without braces, a form parseUuid accepts.
QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Stricter than QUuid::fromString: exactly 36 characters, with hyphens at 8, 13, 18 and 23 and hex
// digits elsewhere, so braced or unhyphenated forms are refused.
std::optional<QUuid> parseUuid(QStringView text) {
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool hyphenPosition = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPosition ? text[i] != u'-' : !isHexDigit(text[i]))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

// Seconds from 2001-01-01 UTC with millisecond precision: a minute after it gives 60.0, and a time
// before it gives a negative value.
double referenceSeconds(const QDateTime& time) {
    return static_cast<double>(time.toMSecsSinceEpoch() - referenceEpochMSecs) / 1000.0;
}

// Refuses NaN, infinities and anything beyond 1e11 seconds, then rounds to the nearest
// millisecond: 1.0004 becomes 1000 ms after the reference. The result is in UTC.
std::optional<QDateTime> fromReferenceSeconds(double seconds) {
    if (!std::isfinite(seconds) || std::abs(seconds) > maxReferenceSeconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(referenceEpochMSecs + std::llround(seconds * 1000.0),
                                          QTimeZone::utc());
}

// Non-ASCII characters are refused before toLatin1 could turn them into other bytes. The
// re-encoding check admits only canonical padded Base64: "QQ==" gives one byte, while "QQ" without
// padding, "QR==" with stray low bits, and text with line breaks all fail.
std::optional<QByteArray> parseBase64(QStringView text) {
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    const QByteArray encoded = text.toLatin1();
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.toBase64(QByteArray::Base64Encoding) != encoded)
        return std::nullopt;
    return decoded.decoded;
}

QString base64Text(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64Encoding));
}

// A value that is not an object is reported as a wrong type at place and yields no reader.
std::optional<ObjectReader> ObjectReader::open(const QJsonValue& value, Place place,
                                               Problem& problem) {
    if (!value.isObject()) {
        problem.wrongType(place, Type::object, value);
        return std::nullopt;
    }
    return ObjectReader(value.toObject(), std::move(place), problem);
}

// A null value counts as absent here, and asking records no problem.
bool ObjectReader::isPresent(const QString& key) const {
    const QJsonValue found = object_.value(key);
    return !found.isUndefined() && !found.isNull();
}

// A present null passes here; the caller's type check then reports it, for example as expected
// text, found null.
bool ObjectReader::find(const QString& key, QJsonValue& out) {
    if (failed())
        return false;
    out = object_.value(key);
    if (out.isUndefined())
        return problem_.missingKey(place_.member(key));
    return true;
}

bool ObjectReader::wrongType(const QString& key, const QJsonValue& value, Type expected) {
    return problem_.wrongType(place_.member(key), expected, value);
}

bool ObjectReader::refuse(const QString& key, BadValue what) {
    return problem_.badValue(place_.member(key), what);
}

bool ObjectReader::read(const QString& key, QString& out) {
    QJsonValue value;
    if (!find(key, value))
        return false;
    if (!value.isString())
        return wrongType(key, value, Type::text);
    out = value.toString();
    return true;
}

bool ObjectReader::read(const QString& key, qint64& out) {
    QJsonValue value;
    if (!find(key, value))
        return false;
    // toInteger answers only for whole numbers that fit in 64 bits, whether
    // Qt keeps them as integers or as doubles ("42.0", "4.2e1"); the two
    // probes tell such a number from one that is not. Fractions and values
    // out of range are refused rather than rounded.
    const qint64 whole = value.toInteger(0);
    // For 42 both probes give 42. For 3.5 they give 0 and 1, and likewise for 1e30, so both are
    // refused. For 0 both give 0, so it passes. A string fails isDouble first.
    if (!value.isDouble() || whole != value.toInteger(1))
        return wrongType(key, value, Type::integer);
    out = whole;
    return true;
}

bool ObjectReader::read(const QString& key, bool& out) {
    QJsonValue value;
    if (!find(key, value))
        return false;
    if (!value.isBool())
        return wrongType(key, value, Type::boolean);
    out = value.toBool();
    return true;
}

bool ObjectReader::read(const QString& key, double& out) {
    QJsonValue value;
    if (!find(key, value))
        return false;
    if (!value.isDouble())
        return wrongType(key, value, Type::number);
    out = value.toDouble();
    return true;
}

bool ObjectReader::read(const QString& key, QUuid& out) {
    return readText(key, out, parseUuid, BadValue::uuid);
}

// Dates are numbers of seconds from 2001-01-01 UTC. A non-number fails as the wrong type; a number
// beyond about 3000 years either way fails as out of range.
bool ObjectReader::read(const QString& key, QDateTime& out) {
    double seconds = 0;
    if (!read(key, seconds))
        return false;
    std::optional<QDateTime> time = fromReferenceSeconds(seconds);
    if (!time)
        return refuse(key, BadValue::dateOutOfRange);
    out = *time;
    return true;
}

bool ObjectReader::read(const QString& key, QByteArray& out) {
    return readText(key, out, parseBase64, BadValue::base64);
}

bool ObjectReader::read(const QString& key, QJsonObject& out) {
    QJsonValue value;
    if (!find(key, value))
        return false;
    if (!value.isObject())
        return wrongType(key, value, Type::object);
    out = value.toObject();
    return true;
}

// out is reset first. When the text read yields no text or empty text, out stays empty and the
// read succeeds; text that Qt cannot parse even tolerantly is refused as an invalid URL.
bool ObjectReader::read(const QString& key, std::optional<QUrl>& out) {
    std::optional<QString> text;
    if (!read(key, text))
        return false;
    out.reset();
    if (!text || text->isEmpty())
        return true;
    QUrl url(*text, QUrl::TolerantMode);
    if (!url.isValid())
        return refuse(key, BadValue::url);
    out = std::move(url);
    return true;
}

}  // namespace orvanta::json

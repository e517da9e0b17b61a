/*
 * Tests the JSON reader's decoding rules with table-driven rows. Each row is decoded twice: once
 * with Style::located, whose messages name a path such as items[1].a, and once with Style::keyed,
 * whose messages name only the key. readField maps a row's kind onto one typed ObjectReader read
 * or readText call for the key "v". Pair, Holder and their reader functions build nested records,
 * lists and maps to show how the first failure travels up. The remaining tests check the
 * conversions for UUIDs, reference seconds, Base64 and compact serialisation, mostly by round
 * trips.
 */
#include "platform/JsonReader.h"

#include <QTest>
#include <QTimeZone>

#include <limits>

using namespace orvanta;
using namespace Qt::StringLiterals;

namespace {

// Fixtures are written with single quotes for readability.
QByteArray quoted(QByteArray text) {
    // Only single quotes become double quotes, so a fixture cannot hold a literal apostrophe.
    return text.replace('\'', '"');
}

// Stands for a record's own text rule (an address type, a date form): only
// "ok" is a value.
std::optional<QString> onlyOk(QStringView text) {
    // Accepts exactly the text "ok" and refuses anything else, the empty string included. This
    // lets rows check that readText reports the BadValue it was given.
    return text == u"ok" ? std::optional(text.toString()) : std::nullopt;
}

template <typename T>
QVariant variantOf(const std::optional<T>& value) {
    // An absent optional becomes an invalid QVariant, which compares equal to the rows' none
    // value.
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Reads the field "v" as the kind of field a row names.
QVariant readField(const QString& kind, json::ObjectReader& fields) {
    // Every kind reads the same key, so one document shape serves all rows. On failure the local
    // keeps whatever the reader left, since the problem is reported through the document's
    // outcome.
    const QString key = u"v"_s;
    if (kind == u"text") {
        QString value;
        fields.read(key, value);
        return value;
    }
    if (kind == u"optional text") {
        std::optional<QString> value;
        fields.read(key, value);
        return variantOf(value);
    }
    if (kind == u"integer") {
        qint64 value = 0;
        fields.read(key, value);
        return value;
    }
    if (kind == u"optional integer") {
        std::optional<qint64> value;
        fields.read(key, value);
        return variantOf(value);
    }
    if (kind == u"boolean") {
        bool value = false;
        fields.read(key, value);
        return value;
    }
    if (kind == u"number") {
        double value = 0;
        fields.read(key, value);
        return value;
    }
    if (kind == u"uuid") {
        QUuid value;
        fields.read(key, value);
        return value;
    }
    if (kind == u"date") {
        QDateTime value;
        fields.read(key, value);
        return value;
    }
    if (kind == u"base64") {
        QByteArray value;
        fields.read(key, value);
        return value;
    }
    if (kind == u"address") {
        std::optional<QUrl> value;
        fields.read(key, value);
        return variantOf(value);
    }
    if (kind == u"object") {
        QJsonObject value;
        fields.read(key, value);
        return value;
    }
    if (kind == u"date text") {
        std::optional<QString> value;
        // readText passes the text through onlyOk and reports the given BadValue kind if it is
        // refused. The target is a std::optional, so an absent key decodes to none.
        fields.readText(key, value, onlyOk, json::BadValue::rfc3339Date);
        return variantOf(value);
    }
    if (kind == u"spelled address") {
        QString value;
        // Same rule with a required QString and the URL kind of problem, so an empty text is
        // reported as an invalid URL.
        fields.readText(key, value, onlyOk, json::BadValue::url);
        return value;
    }
    // An unknown kind is a mistake in the table, so the run stops here.
    qFatal("unknown field kind %s", qPrintable(kind));
}

// Builds a UTC date-time, the form the date rows and the reference-second round trips compare
// against.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), QTimeZone::utc());
}

// A record of text fields "a" and "b", for the shapes around records.
struct Pair {
    QString a;
    // Optional, so b may be absent or null and then decodes to nullopt, while a is required.
    std::optional<QString> b;
    friend bool operator==(const Pair&, const Pair&) = default;
};

void readPair(json::ObjectReader& fields, Pair& pair) {
    fields.read(u"a"_s, pair.a);
    fields.read(u"b"_s, pair.b);
}

struct Holder {
    std::optional<Pair> inner;
    QList<Pair> items;
};

void readHolder(json::ObjectReader& fields, Holder& holder) {
    // inner is an optional record and may be absent or null. items is a required list, so leaving
    // it out fails with a missing key.
    fields.readRecord(u"inner"_s, holder.inner, readPair);
    fields.readList(u"items"_s, holder.items, readPair);
}

// A nested record with a decoder of its own, whose failure is taken over.
Outcome<Pair> decodeStrictPair(const QJsonObject& object) {
    // Refuses any object that has a forbidden key before decoding. The shapes rows expect this
    // message, unchanged in both styles, as the whole document's failure.
    if (object.contains(u"forbidden"_s))
        return Failure::decoding(u"inner decoder refused"_s);
    // Uses a fresh Place and the keyed style whatever the outer document's style.
    return json::decodeRecord<Pair>(object, json::Place(), json::Style::keyed, readPair);
}

void readHolderWithDecoder(json::ObjectReader& fields, Holder& holder) {
    // Reads only inner. items is never looked at, so documents for this shape need no items key.
    fields.readRecord(u"inner"_s, holder.inner, decodeStrictPair);
}

}  // namespace

class JsonReaderTest : public QObject {
    Q_OBJECT

private slots:
    // Every field rule in both styles of telling a problem: the rule is the
    // same, only the wording differs. An empty message means the document
    // decodes, to `value`.
    void fieldRules_data() {
        // Columns: the field kind, the fixture, the value expected when it decodes, then the
        // message expected for each style.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("located");
        QTest::addColumn<QString>("keyed");
        // none is the value for rows that fail or that read an absent optional. decodes is an
        // empty message, which fieldRules takes to mean success.
        const QVariant none;
        const QString decodes;
        auto row = [](const char* name, const QString& kind, const QByteArray& document,
                      const QVariant& value, const QString& located, const QString& keyed) {
            // Fixtures pass through quoted here, so the stored document is real JSON.
            QTest::newRow(name) << kind << quoted(document) << value << located << keyed;
        };

        row("text", u"text"_s, "{'v':'Хвала'}", u"Хвала"_s, decodes, decodes);
        // Unknown keys of any type do not disturb reading v.
        row("text, unknown keys ignored", u"text"_s, "{'v':'a','x':[1,{}]}", u"a"_s, decodes,
            decodes);
        row("text missing", u"text"_s, "{'w':'a'}", none, u"v: missing key"_s,
            u"Missing key \"v\""_s);
        // Only optional targets accept null. A required text reports null as a type mismatch.
        row("required text null", u"text"_s, "{'v':null}", none, u"v: expected text, found null"_s,
            u"Expected text for key \"v\""_s);
        row("text as number", u"text"_s, "{'v':5}", none, u"v: expected text, found number"_s,
            u"Expected text for key \"v\""_s);
        row("optional text absent", u"optional text"_s, "{}", none, decodes, decodes);
        row("optional text null", u"optional text"_s, "{'v':null}", none, decodes, decodes);
        // An empty string is still a value for optional text, unlike the address kind, where empty
        // means none.
        row("optional text empty", u"optional text"_s, "{'v':''}", u""_s, decodes, decodes);
        row("optional text as object", u"optional text"_s, "{'v':{}}", none,
            u"v: expected text, found object"_s, u"Expected text for key \"v\""_s);

        // The integer rows cover both ends of the qint64 range and the first value past the top.
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        row("integer", u"integer"_s, "{'v':-3}", qint64(-3), decodes, decodes);
        row("integer largest", u"integer"_s, "{'v':9223372036854775807}", max, decodes, decodes);
        row("integer smallest", u"integer"_s, "{'v':-9223372036854775808}", min, decodes, decodes);
        // A number written with a zero fraction or an exponent counts as an integer when its value
        // is whole: 42.0 and 4.2e1 both give 42, while 1.5 is refused.
        row("integer written with a fraction of zero", u"integer"_s, "{'v':42.0}", qint64(42),
            decodes, decodes);
        row("integer written with an exponent", u"integer"_s, "{'v':4.2e1}", qint64(42), decodes,
            decodes);
        row("integer fractional", u"integer"_s, "{'v':1.5}", none,
            u"v: expected 64-bit integer, found number"_s,
            u"Expected a 64-bit integer for key \"v\""_s);
        // 9223372036854775808 is max + 1, so it is refused as not fitting in 64 bits.
        row("integer beyond 64 bits", u"integer"_s, "{'v':9223372036854775808}", none,
            u"v: expected 64-bit integer, found number"_s,
            u"Expected a 64-bit integer for key \"v\""_s);
        row("integer as text", u"integer"_s, "{'v':'5'}", none,
            u"v: expected 64-bit integer, found text"_s,
            u"Expected a 64-bit integer for key \"v\""_s);
        row("integer as boolean", u"integer"_s, "{'v':true}", none,
            u"v: expected 64-bit integer, found boolean"_s,
            u"Expected a 64-bit integer for key \"v\""_s);
        row("optional integer null", u"optional integer"_s, "{'v':null}", none, decodes, decodes);
        row("optional integer fractional", u"optional integer"_s, "{'v':5.5}", none,
            u"v: expected 64-bit integer, found number"_s,
            u"Expected a 64-bit integer for key \"v\""_s);

        row("boolean", u"boolean"_s, "{'v':true}", true, decodes, decodes);
        // Booleans are strict: neither the number 1 nor the text true is accepted.
        row("number for boolean", u"boolean"_s, "{'v':1}", none,
            u"v: expected boolean, found number"_s, u"Expected a boolean for key \"v\""_s);
        row("text for boolean", u"boolean"_s, "{'v':'true'}", none,
            u"v: expected boolean, found text"_s, u"Expected a boolean for key \"v\""_s);
        row("number", u"number"_s, "{'v':-1.25}", -1.25, decodes, decodes);
        row("number as text", u"number"_s, "{'v':'1'}", none, u"v: expected number, found text"_s,
            u"Expected a number for key \"v\""_s);

        // The same UUID decodes equally from upper and lower case. Braces, missing hyphens, a
        // misplaced hyphen and a letter past F are each refused.
        const QUuid id(u"6F1C2A8E-0B7D-4C3E-9A51-2D4E6F708192"_s);
        row("uuid upper case", u"uuid"_s, "{'v':'6F1C2A8E-0B7D-4C3E-9A51-2D4E6F708192'}", id,
            decodes, decodes);
        row("uuid lower case", u"uuid"_s, "{'v':'6f1c2a8e-0b7d-4c3e-9a51-2d4e6f708192'}", id,
            decodes, decodes);
        row("uuid in braces", u"uuid"_s, "{'v':'{6F1C2A8E-0B7D-4C3E-9A51-2D4E6F708192}'}", none,
            u"v: invalid UUID"_s, u"Invalid UUID string for key \"v\""_s);
        row("uuid without hyphens", u"uuid"_s, "{'v':'6F1C2A8E0B7D4C3E9A512D4E6F708192'}", none,
            u"v: invalid UUID"_s, u"Invalid UUID string for key \"v\""_s);
        row("uuid with a hyphen out of place", u"uuid"_s,
            "{'v':'6F1C2A8E0-B7D-4C3E-9A51-2D4E6F708192'}", none, u"v: invalid UUID"_s,
            u"Invalid UUID string for key \"v\""_s);
        row("uuid with a letter beyond F", u"uuid"_s,
            "{'v':'6F1C2A8G-0B7D-4C3E-9A51-2D4E6F708192'}", none, u"v: invalid UUID"_s,
            u"Invalid UUID string for key \"v\""_s);

        // Dates are seconds from 2001-01-01 00:00 UTC, the reference in the round-trip rows. 60.5
        // is one minute and 500 ms after it, and -86400 is one day before, 2000-12-31.
        row("date as reference seconds", u"date"_s, "{'v':60.5}", utc(2001, 1, 1, 0, 1, 0, 500),
            decodes, decodes);
        row("date before the reference", u"date"_s, "{'v':-86400}", utc(2000, 12, 31, 0, 0, 0),
            decodes, decodes);
        row("date as text", u"date"_s, "{'v':'yesterday'}", none,
            u"v: expected number, found text"_s, u"Expected a number for key \"v\""_s);
        // 1e300 seconds is far past any date QDateTime can hold, so it is reported as out of
        // range.
        row("absurd date", u"date"_s, "{'v':1e300}", none, u"v: date out of range"_s,
            u"Date out of range for key \"v\""_s);

        // Only the standard padded Base64 alphabet is read. The empty string decodes to empty
        // bytes, and the following rows show each departure being refused.
        row("Base64", u"base64"_s, "{'v':'aGVsbG8='}", QByteArray("hello"), decodes, decodes);
        row("Base64 of nothing", u"base64"_s, "{'v':''}", QByteArray(), decodes, decodes);
        row("Base64 without padding", u"base64"_s, "{'v':'aGVsbG8'}", none, u"v: invalid Base64"_s,
            u"Invalid Base64 data for key \"v\""_s);
        row("Base64 with a stray character", u"base64"_s, "{'v':'aGVs!bG8='}", none,
            u"v: invalid Base64"_s, u"Invalid Base64 data for key \"v\""_s);
        // In this C++ literal \\n becomes a JSON escape, so the decoded text holds a real line
        // break.
        row("Base64 with a line break", u"base64"_s, "{'v':'aGVs\\nbG8='}", none,
            u"v: invalid Base64"_s, u"Invalid Base64 data for key \"v\""_s);
        // The URL-safe letters - and _ are not part of the accepted alphabet.
        row("URL-safe Base64", u"base64"_s, "{'v':'-_-_'}", none, u"v: invalid Base64"_s,
            u"Invalid Base64 data for key \"v\""_s);
        row("Base64 beyond ASCII", u"base64"_s, "{'v':'aGVsbG8\u00bd'}", none,
            u"v: invalid Base64"_s, u"Invalid Base64 data for key \"v\""_s);
        row("Base64 as array", u"base64"_s, "{'v':[1]}", none, u"v: expected text, found array"_s,
            u"Expected text for key \"v\""_s);

        // An address decodes to the QUrl built from the same text. Empty text and null both mean
        // no address, and text that QUrl cannot parse fails as an invalid URL.
        row("address", u"address"_s, "{'v':'https://img.example/a%20b.jpg'}",
            QUrl(u"https://img.example/a%20b.jpg"_s), decodes, decodes);
        row("empty address is none", u"address"_s, "{'v':''}", none, decodes, decodes);
        row("address null", u"address"_s, "{'v':null}", none, decodes, decodes);
        row("unreadable address", u"address"_s, "{'v':'http://[::1'}", none, u"v: invalid URL"_s,
            u"Invalid URL string for key \"v\""_s);
        row("address as number", u"address"_s, "{'v':1}", none, u"v: expected text, found number"_s,
            u"Expected text for key \"v\""_s);
        // These rows use onlyOk, so only "ok" decodes. The kind of message comes from the BadValue
        // passed in readField, not from the text.
        row("text by its own rule", u"spelled address"_s, "{'v':'ok'}", u"ok"_s, decodes, decodes);
        row("text its own rule refuses", u"spelled address"_s, "{'v':''}", none,
            u"v: invalid URL"_s, u"Invalid URL string for key \"v\""_s);
        row("date text", u"date text"_s, "{'v':'ok'}", u"ok"_s, decodes, decodes);
        row("date text absent", u"date text"_s, "{}", none, decodes, decodes);
        // Among the field rules, this keyed message is the only one that does not name the key.
        row("bad date text", u"date text"_s, "{'v':'tomorrow'}", none,
            u"v: invalid RFC 3339 date"_s, u"Expected RFC 3339 date"_s);
        row("date text as number", u"date text"_s, "{'v':1738346645}", none,
            u"v: expected text, found number"_s, u"Expected text for key \"v\""_s);

        // The object kind gives back the nested JSON object itself.
        row("object", u"object"_s, "{'v':{'a':1}}", QJsonObject{{u"a"_s, 1}}, decodes, decodes);
        row("object as text", u"object"_s, "{'v':'T'}", none, u"v: expected object, found text"_s,
            u"Expected an object for key \"v\""_s);
    }
    // Decodes the row in both styles with the same reader, pairing each style with its expected
    // message. A failure must also fall in the decoding domain.
    void fieldRules() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, document);
        QFETCH(QVariant, value);
        QFETCH(QString, located);
        QFETCH(QString, keyed);
        for (const auto& [style, message] :
             {std::pair(json::Style::located, located), std::pair(json::Style::keyed, keyed)}) {
            const Outcome<QVariant> read = json::decodeRecordDocument<QVariant>(
                document, style,
                [&](json::ObjectReader& fields, QVariant& out) { out = readField(kind, fields); });
            if (message.isEmpty()) {
                // On an unexpected failure the decoder's message is printed.
                QVERIFY2(read.ok(), qPrintable(read.failed() ? read.failure().message : QString()));
                QCOMPARE(read.value(), value);
            } else {
                QVERIFY(read.failed());
                QCOMPARE(read.failure().domain, ErrorDomain::decoding);
                QCOMPARE(read.failure().message, message);
            }
        }
    }

    // Records inside records, lists and maps: the first problem fails the
    // whole document and says where it is.
    void shapes_data() {
        // shape picks the decoder: holder, list or map, and otherwise the holder whose inner
        // record has a decoder of its own.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("located");
        QTest::addColumn<QString>("keyed");
        const QString decodes;
        auto row = [](const char* name, const QString& shape, const QByteArray& document,
                      const QString& located, const QString& keyed) {
            QTest::newRow(name) << shape << quoted(document) << located << keyed;
        };
        row("record in a record", u"holder"_s, "{'inner':{'a':'x'},'items':[]}", decodes, decodes);
        row("nested record null", u"holder"_s, "{'inner':null,'items':[]}", decodes, decodes);
        // Located messages join the path from the top with dots and indices, such as inner.a or
        // items[1].a. Keyed messages name only the innermost key.
        row("problem in a nested record", u"holder"_s, "{'inner':{'a':5},'items':[]}",
            u"inner.a: expected text, found number"_s, u"Expected text for key \"a\""_s);
        row("nested record as text", u"holder"_s, "{'inner':'x','items':[]}",
            u"inner: expected object, found text"_s, u"Expected an object for key \"inner\""_s);
        row("problem in a list element", u"holder"_s, "{'items':[{'a':'x'},{'b':'y'}]}",
            u"items[1].a: missing key"_s, u"Missing key \"a\""_s);
        // A list element that is not an object is keyed by the list's name, since the element has
        // no key of its own.
        row("list element not a record", u"holder"_s, "{'items':[7]}",
            u"items[0]: expected object, found number"_s, u"Expected an object in \"items\""_s);
        row("list missing", u"holder"_s, "{}", u"items: missing key"_s, u"Missing key \"items\""_s);
        row("list as record", u"holder"_s, "{'items':{}}", u"items: expected array, found object"_s,
            u"Expected an array for key \"items\""_s);
        // Both inner.a and items are wrong, but only inner.a is reported, because readHolder reads
        // inner before items and the first problem is kept.
        row("first problem is kept", u"holder"_s, "{'inner':{'a':1,'b':2},'items':7}",
            u"inner.a: expected text, found number"_s, u"Expected text for key \"a\""_s);
        // A document of the wrong top-level type is located at top level, and the keyed wording
        // names the JSON type that was expected.
        row("record document as array", u"holder"_s, "[]",
            u"top level: expected object, found array"_s, u"Expected a JSON object"_s);
        row("list document", u"list"_s, "[{'a':'x'},{'a':'y','b':null}]", decodes, decodes);
        // In a list document the path starts with the index, as in [1].a.
        row("problem in a list document", u"list"_s, "[{'a':'x'},{'b':'y'}]",
            u"[1].a: missing key"_s, u"Missing key \"a\""_s);
        row("list document as record", u"list"_s, "{'a':'x'}",
            u"top level: expected array, found object"_s, u"Expected a JSON array"_s);
        row("map document", u"map"_s, "{'https://a.example/':{'a':'x'}}", decodes, decodes);
        // Map keys are quoted in the located path, so a key that contains dots or slashes cannot
        // be mistaken for several steps.
        row("problem in a map entry", u"map"_s, "{'https://a.example/':{'a':1}}",
            u"\"https://a.example/\".a: expected text, found number"_s,
            u"Expected text for key \"a\""_s);
        row("map document as array", u"map"_s, "[]", u"top level: expected object, found array"_s,
            u"Expected a JSON object"_s);
        row("nested record by its own decoder", u"decoder"_s, "{'inner':{'a':'x'}}", decodes,
            decodes);
        // The nested decoder's failure is passed on as it is, with no located prefix, in both
        // styles.
        row("own decoder's problem taken over", u"decoder"_s, "{'inner':{'a':'x','forbidden':1}}",
            u"inner decoder refused"_s, u"inner decoder refused"_s);
        // decodeStrictPair takes a QJsonObject, so a non-object inner is reported by the outer
        // reader in its usual wording.
        row("own decoder's record not an object", u"decoder"_s, "{'inner':[]}",
            u"inner: expected object, found array"_s, u"Expected an object for key \"inner\""_s);
    }
    void shapes() {
        QFETCH(QString, shape);
        QFETCH(QByteArray, document);
        QFETCH(QString, located);
        QFETCH(QString, keyed);
        for (const auto& [style, message] :
             {std::pair(json::Style::located, located), std::pair(json::Style::keyed, keyed)}) {
            std::optional<Failure> failure;
            // Keeps only the failure, so outcomes with different value types can be compared the
            // same way.
            const auto failureOf = [](const auto& outcome) -> std::optional<Failure> {
                if (outcome.ok())
                    return std::nullopt;
                return outcome.failure();
            };
            if (shape == u"holder")
                failure =
                    failureOf(json::decodeRecordDocument<Holder>(document, style, readHolder));
            else if (shape == u"list")
                failure = failureOf(json::decodeListDocument<Pair>(document, style, readPair));
            else if (shape == u"map")
                failure = failureOf(json::decodeMapDocument<Pair>(document, style, readPair));
            else
                failure = failureOf(
                    json::decodeRecordDocument<Holder>(document, style, readHolderWithDecoder));
            // No failure becomes an empty message, which matches decodes in the table.
            QCOMPARE(failure ? failure->message : QString(), message);
        }
    }

    // Checks the values that were built, not only success: a null b becomes nullopt, list order is
    // kept, and a dotted map key such as k.1 stays one key.
    void decodedShapesKeepEveryRecord() {
        const Outcome<Holder> holder = json::decodeRecordDocument<Holder>(
            quoted("{'inner':{'a':'i','b':null},'items':[{'a':'x'},{'a':'y','b':'z'}]}"),
            json::Style::located, readHolder);
        QVERIFY(holder.ok());
        QCOMPARE(holder->inner, std::optional(Pair{u"i"_s, std::nullopt}));
        QCOMPARE(holder->items, (QList<Pair>{{u"x"_s, std::nullopt}, {u"y"_s, u"z"_s}}));

        const Outcome<QMap<QString, Pair>> map = json::decodeMapDocument<Pair>(
            quoted("{'k.1':{'a':'x'},'k2':{'a':'y'}}"), json::Style::located, readPair);
        QVERIFY(map.ok());
        QCOMPARE(map->keys(), (QStringList{u"k.1"_s, u"k2"_s}));
        QCOMPARE(map->value(u"k2"_s).a, u"y"_s);
    }

    // Input that is not a JSON document fails at the top: empty input, text cut off mid-value,
    // bytes that are not text, and a bare number.
    void notJsonIsAProblemAtTheTop_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut off") << QByteArray("{\"a\":");
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4);
        QTest::newRow("bare value") << QByteArray("7");
    }
    void notJsonIsAProblemAtTheTop() {
        QFETCH(QByteArray, document);
        const Outcome<Pair> located =
            json::decodeRecordDocument<Pair>(document, json::Style::located, readPair);
        QVERIFY(located.failed());
        // Only the start of the message is fixed. The parser's detail follows in parentheses in
        // the located style, and after the offset in the keyed style.
        QVERIFY2(located.failure().message.startsWith(u"top level: not valid JSON ("),
                 qPrintable(located.failure().message));
        const Outcome<Pair> keyed =
            json::decodeRecordDocument<Pair>(document, json::Style::keyed, readPair);
        QVERIFY(keyed.failed());
        QVERIFY2(keyed.failure().message.startsWith(u"Malformed JSON at offset "),
                 qPrintable(keyed.failure().message));
    }

    // uuidText writes upper case whatever the input case, and parseUuid reads that text back to
    // the same QUuid.
    void uuidsAreWrittenInUpperCase() {
        const QUuid id(u"6f1c2a8e-0b7d-4c3e-9a51-2d4e6f708192"_s);
        QCOMPARE(json::uuidText(id), u"6F1C2A8E-0B7D-4C3E-9A51-2D4E6F708192"_s);
        QCOMPARE(json::parseUuid(json::uuidText(id)), std::optional(id));
    }

    void referenceSecondsRoundTrip_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<double>("seconds");
        QTest::newRow("the reference") << utc(2001, 1, 1, 0, 0, 0) << 0.0;
        QTest::newRow("a minute and a half second") << utc(2001, 1, 1, 0, 1, 0, 500) << 60.5;
        // The Unix epoch is 978307200 seconds before the 2001 reference, so it maps to -978307200.
        QTest::newRow("before the reference") << utc(1970, 1, 1, 0, 0, 0) << -978307200.0;
    }
    void referenceSecondsRoundTrip() {
        QFETCH(QDateTime, time);
        QFETCH(double, seconds);
        // Both directions are checked, so 60.5 seconds must map to exactly 500 ms and back.
        QCOMPARE(json::referenceSeconds(time), seconds);
        QCOMPARE(json::fromReferenceSeconds(seconds), std::optional(time));
    }

    void base64RoundTrips() {
        // Includes a zero byte and high bytes, which a round trip through text could lose.
        const QByteArray bytes("\x00\x01\xfe\xff", 4);
        QCOMPARE(json::parseBase64(json::base64Text(bytes)), std::optional(bytes));
    }

    // serialise writes no spaces or line breaks, for objects and arrays alike.
    void serialisedDocumentsAreCompact() {
        QCOMPARE(json::serialise(QJsonObject{{u"a"_s, 1}}), QByteArray("{\"a\":1}"));
        QCOMPARE(json::serialise(QJsonArray{1, u"b"_s}), QByteArray("[1,\"b\"]"));
    }
};

QTEST_GUILESS_MAIN(JsonReaderTest)
#include "test_json_reader.moc"

/*
 * Makes WebUrl values. parse keeps a well-formed text exactly as written. parseEncoding
 * percent-encodes what a URL cannot hold and then runs that same strict parse. fromQUrl and
 * withPath start from a QUrl or from UrlComponents, and toQUrl hands the text back to Qt. Each
 * function returning a WebUrl ends in parse or fromComponents, so each value returned has
 * non-empty text and components parsed from or spelling it.
 */
#include "stations/WebUrl.h"

#include <algorithm>

namespace orvanta {

namespace {

// ASCII hex digits of either case, so an existing "%2f" is copied in lower case.
bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Characters that may stand as they are in a path, query or fragment
// (RFC 3986 pchar plus "/" and "?").
bool isQueryCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           QStringView(u"-._~!$&'()*+,;=:@/?").contains(c);
}

// Every UTF-8 byte of the run becomes an upper-case %XX escape: "é" (U+00E9, bytes C3 A9) gives
// "%C3%A9", and a space gives "%20".
void appendEncoded(QString& out, QStringView run) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char byte : run.toUtf8()) {
        const auto value = static_cast<unsigned char>(byte);
        out += u'%';
        out += QLatin1Char(hex[value >> 4]);
        out += QLatin1Char(hex[value & 0x0f]);
    }
}

// `part` with every character that `allowed` refuses percent-encoded; a
// "%" that does not start an escape is encoded too ("%25").
template <typename Allowed>
QString encodePart(QStringView part, Allowed allowed) {
    QString out;
    out.reserve(part.size());
    qsizetype i = 0;
    while (i < part.size()) {
        const QChar c = part[i];
        // A complete escape is copied unchanged. One too short to finish, as in "100%", falls to
        // the last branch and gives "100%25".
        if (c == u'%' && i + 2 < part.size() && isHexDigit(part[i + 1]) &&
            isHexDigit(part[i + 2])) {
            out += part.sliced(i, 3);
            i += 3;
        } else if (c != u'%' && allowed(c)) {
            out += c;
            ++i;
        } else {
            // A surrogate pair is encoded as the one character it forms.
            const qsizetype length =
                c.isHighSurrogate() && i + 1 < part.size() && part[i + 1].isLowSurrogate() ? 2 : 1;
            // A high surrogate followed by its low surrogate is passed on as one run, so U+1F600
            // becomes its four UTF-8 bytes.
            appendEncoded(out, part.sliced(i, length));
            i += length;
        }
    }
    return out;
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

std::optional<QString> encodeAuthority(QStringView authority) {
    QString out;
    // The last "@" ends the user information, so in "a@b@host" the user part "a@b" is encoded to
    // "a%40b".
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        out += encodePart(authority.first(at), [](QChar c) {
            return isQueryCharacter(c) && c != u'/' && c != u'?' && c != u'@';
        });
        out += u'@';
        authority = authority.sliced(at + 1);
    }
    if (authority.startsWith(u'[')) {
        out += authority;  // an IP literal: right as it is or no URL at all
        return out;
    }
    QStringView host = authority;
    QStringView port;
    // The last ":" starts the port, which is copied unencoded with its colon; a bad port is left
    // for the strict parse to refuse.
    if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0) {
        host = authority.first(colon);
        port = authority.sliced(colon);
    }
    if (!isAscii(host)) {
        // A non-ASCII host becomes its ASCII-compatible form, so "münchen.de" becomes
        // "xn--mnchen-3ya.de". An empty result refuses the whole address.
        const QByteArray ace = QUrl::toAce(host.toString());
        if (ace.isEmpty())
            return std::nullopt;
        out += QString::fromLatin1(ace);
    } else {
        out += host;
    }
    out += port;
    return out;
}

}  // namespace

std::optional<WebUrl> WebUrl::parse(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    std::optional<UrlComponents> components = UrlComponents::parse(text);
    if (!components)
        return std::nullopt;
    return WebUrl(text.toString(), std::move(*components));
}

std::optional<WebUrl> WebUrl::parseEncoding(QStringView text) {
    // Text that parses already is returned untouched, so its escapes and letter case stay as
    // written.
    if (std::optional<WebUrl> url = parse(text))
        return url;
    if (text.isEmpty())
        return std::nullopt;
    QString encoded;
    QStringView rest = text;
    // Only an ASCII scheme that starts with a letter and holds letters, digits, "+", "-" or "." is
    // kept. In "my file:1.mp3" the colon stays part of the path.
    if (const qsizetype colon = rest.indexOf(u':'); colon > 0) {
        const QStringView scheme = rest.first(colon);
        const bool valid = scheme.front().isLetter() && isAscii(scheme) &&
                           std::all_of(scheme.begin(), scheme.end(), [](QChar c) {
                               return c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.';
                           });
        if (valid) {
            encoded += scheme;
            encoded += u':';
            rest = rest.sliced(colon + 1);
        }
    }
    if (rest.startsWith(u"//")) {
        rest = rest.sliced(2);
        qsizetype end = 0;
        while (end < rest.size() && !QStringView(u"/?#").contains(rest[end]))
            ++end;
        const std::optional<QString> authority = encodeAuthority(rest.first(end));
        if (!authority)
            return std::nullopt;
        encoded += QStringLiteral("//") + *authority;
        rest = rest.sliced(end);
    }
    // Path and query; the first "#" starts the fragment, where a further "#"
    // is encoded.
    const qsizetype hash = rest.indexOf(u'#');
    const QStringView beforeFragment = hash >= 0 ? rest.first(hash) : rest;
    const qsizetype question = beforeFragment.indexOf(u'?');
    if (question >= 0) {
        encoded += encodePart(beforeFragment.first(question),
                              [](QChar c) { return isQueryCharacter(c) && c != u'?'; });
        encoded += u'?';
        encoded += encodePart(beforeFragment.sliced(question + 1), isQueryCharacter);
    } else {
        encoded +=
            encodePart(beforeFragment, [](QChar c) { return isQueryCharacter(c) && c != u'?'; });
    }
    if (hash >= 0) {
        encoded += u'#';
        encoded += encodePart(rest.sliced(hash + 1), isQueryCharacter);
    }
    // The encoded text still goes through the strict parse, which refuses what encoding cannot
    // mend.
    return parse(encoded);
}

std::optional<WebUrl> WebUrl::fromComponents(const UrlComponents& components) {
    std::optional<QString> text = components.text();
    if (!text || text->isEmpty())
        return std::nullopt;
    return WebUrl(std::move(*text), components);
}

std::optional<WebUrl> WebUrl::fromQUrl(const QUrl& url) {
    if (!url.isValid())
        return std::nullopt;
    QString text = QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
    // Even fully encoded, QUrl leaves "[" and "]" as they are outside the
    // host, where the URL syntax does not allow them: a photo folder under a
    // home folder named "a[1]" would otherwise have no address at all.
    qsizetype afterAuthority = url.scheme().isEmpty() ? 0 : url.scheme().size() + 1;
    if (QStringView(text).sliced(afterAuthority).startsWith(u"//")) {
        afterAuthority += 2;
        while (afterAuthority < text.size() && !QStringView(u"/?#").contains(text[afterAuthority]))
            ++afterAuthority;
    }
    // Walking from the end lets each replacement lengthen the text without moving the characters
    // still to be visited.
    for (qsizetype i = text.size() - 1; i >= afterAuthority; --i) {
        if (text[i] == u'[')
            text.replace(i, 1, QStringLiteral("%5B"));
        else if (text[i] == u']')
            text.replace(i, 1, QStringLiteral("%5D"));
    }
    return parse(text);
}

QUrl WebUrl::toQUrl() const {
    return QUrl::fromEncoded(text_.toLatin1(), QUrl::StrictMode);
}

std::optional<WebUrl> WebUrl::withPath(const QString& path) const {
    UrlComponents changed = components_;
    changed.path = path;
    return fromComponents(changed);
}

}  // namespace orvanta

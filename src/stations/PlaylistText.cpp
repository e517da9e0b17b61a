// The line-based playlist formats (PLS, M3U/M3U8), HLS detection and the
// choice of a format.

#include "stations/Playlist.h"

#include "stations/UrlComponents.h"

#include <QMap>
#include <QStringDecoder>
#include <QStringList>

namespace orvanta::Playlist {

namespace {

// Too-large input is reported as a URL failure with the data-length code, so callers see it like
// other address-size refusals.
Failure tooLarge() {
    return Failure::url(UrlError::dataLengthExceedsMaximum,
                        QStringLiteral("The playlist is larger than %1 bytes.").arg(maximumBytes));
}

// UTF-8 (with or without its byte order mark); old files in a single-byte
// encoding are read as Latin-1 rather than refused.
QString decodeText(const QByteArray& bytes) {
    // The whole input is decoded as UTF-8; a single invalid sequence anywhere makes the whole file
    // Latin-1 instead.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QStringList lines(const QByteArray& bytes) {
    QString text = decodeText(bytes);
    // "\r\n" is replaced before a lone '\r', so a CRLF pair becomes one line break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// A title fit for one line of a file and one line of the list.
QString oneLine(QString title) {
    // Control characters such as tab, and the Unicode line and paragraph separators, become
    // spaces; simplified then trims and collapses runs of spaces.
    for (QChar& c : title) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return title.simplified();
}

QString extensionOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Only the last path segment counts: "/a.b/list" has no extension, because its dot comes
    // before the last slash; "/list.M3U" gives "m3u".
    if (dot < 0 || dot < slash)
        return {};
    return path.mid(dot + 1).toLower();
}

std::optional<PlaylistFormat> formatOfExtension(const QString& extension) {
    if (extension == QLatin1String("pls"))
        return PlaylistFormat::pls;
    if (extension == QLatin1String("m3u") || extension == QLatin1String("m3u8"))
        return PlaylistFormat::m3u;
    if (extension == QLatin1String("xspf"))
        return PlaylistFormat::xspf;
    return std::nullopt;
}

}  // namespace

Outcome<QList<PlaylistEntry>> parsePls(const QByteArray& bytes) {
    if (bytes.size() > maximumBytes)
        return tooLarge();
    // Numbered keys in any order; a later key of the same number wins.
    QMap<quint64, PlaylistEntry> numbered;
    QMap<quint64, bool> hasFile;
    for (const QString& raw : lines(bytes)) {
        const QString line = raw.trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // This skips lines with no '=' or a '=' first, and comment lines starting with ';' or '#'.
        if (equals <= 0 || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        // Matching is by prefix, so "File2" and "Title2" count, while "NumberOfEntries" and
        // "Version" are skipped.
        const bool isFile = key.startsWith(QLatin1String("file"));
        const bool isTitle = key.startsWith(QLatin1String("title"));
        if (!isFile && !isTitle)
            continue;
        bool ok = false;
        // The rest of the key must be a number: "file2" gives 2, while a key such as "filex" fails
        // and is skipped.
        const quint64 number = key.mid(isFile ? 4 : 5).toULongLong(&ok);
        if (!ok)
            continue;
        if (isFile) {
            numbered[number].location = value;
            // Only the latest File value of a number decides: a later empty File of the same
            // number drops the entry.
            hasFile[number] = !value.isEmpty();
        } else {
            numbered[number].title = oneLine(value);
        }
    }
    QList<PlaylistEntry> entries;
    // QMap iterates in ascending key order, so entries follow N rather than file order. A Title
    // without a File never becomes an entry.
    for (auto it = numbered.cbegin(); it != numbered.cend(); ++it) {
        if (hasFile.value(it.key()))
            entries.append(it.value());
    }
    return entries;
}

Outcome<QList<PlaylistEntry>> parseM3u(const QByteArray& bytes) {
    if (bytes.size() > maximumBytes)
        return tooLarge();
    QList<PlaylistEntry> entries;
    QString pendingTitle;
    for (const QString& raw : lines(bytes)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#'))) {
            // The tag is matched ignoring case; every other '#' line, "#EXTM3U" included, is
            // skipped.
            if (line.startsWith(QLatin1String("#EXTINF:"), Qt::CaseInsensitive)) {
                // The title follows the first comma outside the attributes'
                // quotes: `#EXTINF:-1 tvg-name="a, b",Title`.
                bool quoted = false;
                qsizetype comma = -1;
                // The scan starts after the eight characters of "#EXTINF:".
                for (qsizetype i = 8; i < line.size(); ++i) {
                    if (line[i] == QLatin1Char('"'))
                        quoted = !quoted;
                    else if (line[i] == QLatin1Char(',') && !quoted) {
                        comma = i;
                        break;
                    }
                }
                // With no comma outside quotes the title is empty. The title applies only to the
                // next address line and is cleared once used.
                pendingTitle = comma < 0 ? QString() : oneLine(line.mid(comma + 1));
            }
            continue;
        }
        // The address is kept as written and may be relative; entryAddress resolves it later.
        entries.append(PlaylistEntry{line, pendingTitle});
        pendingTitle.clear();
    }
    return entries;
}

Outcome<QList<PlaylistEntry>> parse(PlaylistFormat format, const QByteArray& bytes) {
    switch (format) {
        case PlaylistFormat::pls:
            return parsePls(bytes);
        case PlaylistFormat::xspf:
            return parseXspf(bytes);
        case PlaylistFormat::m3u:
            break;
    }
    // The m3u case falls through to here, as does any value outside the enumeration.
    return parseM3u(bytes);
}

bool isHls(const QByteArray& bytes) {
    // A tag on any line counts, not only on the first.
    for (const QString& raw : lines(bytes)) {
        if (raw.trimmed().startsWith(QLatin1String("#EXT-X-"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

std::optional<PlaylistFormat> formatOfAnswer(const QString& mimeType, const QString& path) {
    const QString type = mimeType.trimmed().toLower();
    if (type == QLatin1String("audio/x-scpls"))
        return PlaylistFormat::pls;
    if (type == QLatin1String("audio/x-mpegurl") || type == QLatin1String("audio/mpegurl"))
        return PlaylistFormat::m3u;
    if (type == QLatin1String("application/xspf+xml"))
        return PlaylistFormat::xspf;
    // Example: "text/plain" with the path "/x.pls" gives pls, while "audio/mpeg" gives none even
    // when the path ends in ".m3u".
    if (type.isEmpty() || type == QLatin1String("text/plain") ||
        type == QLatin1String("application/octet-stream"))
        return formatOfExtension(extensionOf(path));
    return std::nullopt;
}

PlaylistFormat formatOfFile(const QString& fileName, const QByteArray& bytes) {
    // A known extension wins over the file's contents.
    if (const std::optional<PlaylistFormat> known = formatOfExtension(extensionOf(fileName)))
        return *known;
    // Only the first 256 bytes are examined: any leading '<' is taken as XSPF, and anything that
    // does not start with "[playlist]" is taken as M3U.
    const QString start = decodeText(bytes.left(256)).trimmed();
    if (start.startsWith(QLatin1String("[playlist]"), Qt::CaseInsensitive))
        return PlaylistFormat::pls;
    if (start.startsWith(QLatin1Char('<')))
        return PlaylistFormat::xspf;
    return PlaylistFormat::m3u;
}

std::optional<QString> entryAddress(const QString& location, const QUrl& base) {
    const QString text = location.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Text with a scheme is returned exactly as written, not re-encoded.
    if (const std::optional<UrlComponents> parts = UrlComponents::parse(text);
        parts && parts->scheme)
        return text;
    // Relative to the playlist's own address; QUrl does the RFC 3986 merge.
    const QUrl relative(text, QUrl::StrictMode);
    if (!relative.isValid() || !base.isValid())
        return std::nullopt;
    const QUrl resolved = base.resolved(relative);
    if (!resolved.isValid() || resolved.isRelative())
        return std::nullopt;
    return resolved.toString(QUrl::FullyEncoded);
}

QByteArray writeM3u8(const QList<PlaylistEntry>& entries) {
    QString text = QStringLiteral("#EXTM3U\n");
    for (const PlaylistEntry& entry : entries) {
        // The duration is written as -1. The title passes through oneLine so that it cannot break
        // the line structure; the location is written unchanged.
        text += QStringLiteral("#EXTINF:-1,") + oneLine(entry.title) + QLatin1Char('\n');
        text += entry.location + QLatin1Char('\n');
    }
    return text.toUtf8();
}

}  // namespace orvanta::Playlist

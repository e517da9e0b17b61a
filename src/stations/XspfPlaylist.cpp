// XSPF ("application/xspf+xml") playlists.

#include "stations/Playlist.h"

#include <QXmlStreamReader>

namespace orvanta::Playlist {

namespace {

Failure unreadable(const QString& why) {
    return Failure::url(UrlError::cannotParseResponse,
                        QStringLiteral("The XSPF playlist cannot be read: %1").arg(why));
}

}  // namespace

Outcome<QList<PlaylistEntry>> parseXspf(const QByteArray& bytes) {
    // The size limit is checked before any XML is read.
    if (bytes.size() > maximumBytes) {
        return Failure::url(
            UrlError::dataLengthExceedsMaximum,
            QStringLiteral("The playlist is larger than %1 bytes.").arg(maximumBytes));
    }
    QXmlStreamReader xml(bytes);
    QList<PlaylistEntry> entries;
    // Locations of the track being read, named by its title once it ends.
    QStringList locations;
    QString title;
    // trackDepth is -1 outside a track and holds the track's element depth inside one. A track
    // nested in another track is ignored because trackDepth is already set.
    int trackDepth = -1;
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            // Nothing a playlist needs comes from a DTD, and entities
            // declared there are the classic way to blow a parser up.
            return unreadable(QStringLiteral("document type declarations are not accepted"));
        }
        if (token == QXmlStreamReader::EntityReference)
            return unreadable(QStringLiteral("entity references are not accepted"));
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = xml.name();
            if (depth == 1 && name != QLatin1String("playlist"))
                return unreadable(QStringLiteral("the root element is not a playlist"));
            if (name == QLatin1String("track") && trackDepth < 0) {
                trackDepth = depth;
                locations.clear();
                title.clear();
            } else if (trackDepth >= 0 && depth == trackDepth + 1 &&
                       (name == QLatin1String("location") || name == QLatin1String("title"))) {
                // Only direct children of the track count; a location or title nested deeper is
                // passed over like any other element.
                const bool isLocation = name == QLatin1String("location");
                const QString text =
                    xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --depth;  // readElementText consumed the end element
                // Empty locations are dropped. The last title in a track wins, with its inner
                // whitespace collapsed by simplified.
                if (isLocation && !text.isEmpty())
                    locations.append(text);
                else if (!isLocation)
                    title = text.simplified();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // A track yields one entry per location, all with the track's title; a track without
            // locations yields none.
            if (depth == trackDepth) {
                for (const QString& location : std::as_const(locations))
                    entries.append(PlaylistEntry{location, title});
                trackDepth = -1;
            }
            --depth;
        }
    }
    // Malformed XML, such as an unclosed element, ends the loop with an error, which is reported
    // instead of returning the entries gathered so far.
    if (xml.hasError())
        return unreadable(xml.errorString());
    return entries;
}

}  // namespace orvanta::Playlist

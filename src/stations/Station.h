#pragma once

#include "platform/Outcome.h"
#include "stations/WebUrl.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <algorithm>

#include <optional>

namespace orvanta {

// Ids of stations made from the listener's personal stations start with this
// prefix; the catalog server may not use it.
inline const QString personalStationPrefix = QStringLiteral("personal:");

// One playable radio station as the rest of the program sees it: a catalog
// station, the built-in Spotify station or a personal station's listed form.
struct Station {
    Q_GADGET
    // What the station rows and the player views show.
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle READ subtitleText)
    Q_PROPERTY(bool isPersonal READ isPersonal)
    Q_PROPERTY(bool isPlayable READ isPlayable)
    Q_PROPERTY(QUrl streamUrl READ streamAddress)
    Q_PROPERTY(QUrl artworkUrl READ artworkAddress)
    Q_PROPERTY(QUrl shareUrl READ shareAddress)

public:
    struct Stream {
        WebUrl url;
        QString mimeType;
        std::optional<qint64> bitrateKbps;

        friend bool operator==(const Stream&, const Stream&) = default;
    };

    QString id;
    QString title;
    std::optional<QString> subtitle;
    qint64 sortOrder = 0;
    bool isVisible = false;
    bool isEnabled = false;
    std::optional<Stream> stream;
    std::optional<WebUrl> artworkUrl;
    std::optional<WebUrl> shareUrl;

    bool isPersonal() const { return id.startsWith(personalStationPrefix); }
    // The subtitle when there is one (even empty), else the personal-station
    // label for personal stations.
    std::optional<QString> displaySubtitle() const;
    // Listed, enabled, with an https stream address that has a host. The
    // scheme is compared case-sensitively on purpose: "HTTPS://" is refused.
    bool isPlayable() const;
    // The stream's identity on the catalog server (its canonical path), or
    // none for streams elsewhere.
    std::optional<QString> streamKey() const;
    // Both stations play the same catalog-server stream. Streams outside the
    // catalog server never match, not even themselves.
    bool hasSameStream(const Station& other) const;

    QJsonObject toJson() const;
    // Strict decode: every required key with the right type; `path` names
    // the value in problem reports.
    static Outcome<Station> fromJson(const QJsonValue& value, const QString& path = {});

    friend bool operator==(const Station&, const Station&) = default;

private:
    // Absent values read as empty ones in views.
    QString subtitleText() const { return displaySubtitle().value_or(QString()); }
    QUrl streamAddress() const { return stream ? stream->url.toQUrl() : QUrl(); }
    QUrl artworkAddress() const { return artworkUrl ? artworkUrl->toQUrl() : QUrl(); }
    QUrl shareAddress() const { return shareUrl ? shareUrl->toQUrl() : QUrl(); }
};

// The first of `stations` with that id, or null.
inline const Station* findStation(const QList<Station>& stations, const QString& id) {
    const auto found = std::find_if(stations.cbegin(), stations.cend(),
                                    [&](const Station& station) { return station.id == id; });
    return found == stations.cend() ? nullptr : &*found;
}

// The built-in Spotify station; its addresses are on the catalog server and
// the image host of this build.
const Station& spotifyStation();

// Catalog listing order: ascending sortOrder, then ascending title compared
// as Unicode scalars after canonical composition, without case folding or
// locale. `catalogOrder` is the strict "comes before" test;
// `sortInCatalogOrder` sorts stably, so stations equal in both keys keep
// their document order.
bool catalogOrder(const Station& a, const Station& b);
void sortInCatalogOrder(QList<Station>& stations);

}  // namespace orvanta

// MusicBrainz recording searches and Cover Art Archive answers over
// arbitrary bytes: each decodes whole or fails; a search answer is ranked
// for a fixed query and for one made from its own first recording.

#include "artwork/MusicBrainzAnswers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvanta;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QUrl coverArt(QStringLiteral("https://coverartarchive.org"));
    (void)MusicBrainzAnswers::chooseCover(bytes, coverArt);
    (void)MusicBrainzAnswers::rankRecordings(bytes, QStringLiteral("Обійми"),
                                             QStringLiteral("Okean Elzy"));
    const QJsonObject first = QJsonDocument::fromJson(bytes)
                                  .object()
                                  .value(QStringLiteral("recordings"))
                                  .toArray()
                                  .first()
                                  .toObject();
    const QString title = first.value(QStringLiteral("title")).toString().left(200);
    const QString artist = first.value(QStringLiteral("artist-credit"))
                               .toArray()
                               .first()
                               .toObject()
                               .value(QStringLiteral("name"))
                               .toString()
                               .left(160);
    if (!title.isEmpty() && !artist.isEmpty()) {
        (void)MusicBrainzAnswers::searchQuery(title, artist);
        (void)MusicBrainzAnswers::rankRecordings(bytes, title, artist);
    }
    return 0;
}

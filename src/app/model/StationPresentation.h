#pragma once

#include "playback/PlaybackState.h"
#include "stations/Station.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// How the windows name and picture stations: pure rules over the station
// records, without state.
namespace orvanta::StationPresentation {

// The catalog server's own programmes, in the order a first start adds them.
struct Programme {
    QString path;  // house path, e.g. "/worship"
    QString seedTitle;
    QString genre;
};
const QList<Programme>& programmes();

// Whether the station is one of the house programmes (the featured section,
// as the coordinator's list models sort it).
bool isFeatured(const Station& station);

// The line under a station's name; none: no station at all.
QString genreLine(const std::optional<Station>& station);

// The stream quality line: the bit rate and "MP3" or "Аудіо", else
// "Онлайн-радіо".
QString qualityLine(const std::optional<Station>& station);

// The status line for a phase.
QString statusText(PlaybackPhase phase);

// The picture of a station: its own artwork, else the image host's picture of
// a catalog programme, else none.
std::optional<QUrl> stationArtworkURL(const Station& station);

// The stream address of a first-start station for a programme path such as
// "/worship", on the catalog server.
QString seedAddress(const QString& path);

// The usual list move: the elements at `offsets` go before the element that
// stood at `destination` (counted in the list before the move), keeping their
// order. None when an offset or the destination is out of range.
std::optional<QStringList> movedOrder(const QStringList& order, const QList<int>& offsets,
                                      int destination);

}  // namespace orvanta::StationPresentation

#pragma once

#include "platform/Outcome.h"
#include "stations/PersonalStation.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace orvanta {

// The whole station library as one binary property list: the stations in the
// listener's order and the photo bytes they name.
struct StationLibraryArchive {
    qint64 version = 1;
    QList<PersonalStation> stations;
    QMap<QString, QByteArray> photos;

    // The largest photo the library carries.
    static constexpr qint64 maximumPhotoBytes = 2'097'152;
    // The largest archive read or written: room for 100 stations with a photo
    // of the largest size and 1 MiB for the station records and the
    // property-list structure.
    static constexpr qint64 maximumPhotos = 100;
    static constexpr qint64 maximumArchiveBytes = maximumPhotos * maximumPhotoBytes + (1 << 20);

    QByteArray encode() const;
    // A property list of the expected shape, or fileReadCorruptFile naming
    // the first problem. The content is not checked: see validateArchive.
    static Outcome<StationLibraryArchive> decode(const QByteArray& bytes);

    friend bool operator==(const StationLibraryArchive&, const StationLibraryArchive&) = default;
};

// Whether an archive can be taken over as it is: version 1, no two stations
// with one id or one canonical stream address, every station valid as the
// listener could have typed it, and a photo of 1 byte to 2 MiB for every
// photo name, which must be a name the photo store accepts. Fails with
// fileReadCorruptFile, or with the station's own validation failure.
Outcome<Done> validateArchive(qint64 version, const QList<PersonalStation>& stations,
                              const QMap<QString, QByteArray>& photos,
                              const PhotoFileAddress& photoFileAddress);

}  // namespace orvanta

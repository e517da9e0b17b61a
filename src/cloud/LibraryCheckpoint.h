#pragma once

#include "platform/Outcome.h"
#include "stations/PersonalStation.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace orvanta {

inline const QString cloudCheckpointPreferenceKey =
    QStringLiteral("personalStations.cloudCheckpoint.v1");

// What the library looked like after the last successful pass of one
// account on this computer: the base of the next three-way merge.
struct LibraryCheckpoint {
    QString account;
    std::optional<QString> tag;
    QList<PersonalStation> stations;

    QByteArray encode() const;
    static Outcome<LibraryCheckpoint> decode(const QByteArray& json);

    friend bool operator==(const LibraryCheckpoint&, const LibraryCheckpoint&) = default;
};

}  // namespace orvanta

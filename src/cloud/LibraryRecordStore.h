#pragma once

#include "platform/Cancellation.h"
#include "platform/Outcome.h"
#include "platform/Task.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvanta {

// The library record as fetched: its change tag and the archive bytes.
struct LibraryRecord {
    QString tag;
    QByteArray archive;
};

// The per-user store holding the one library record. Failures carry the
// codes of CloudErrors.h: unknownItem for a missing record, and
// serverRecordChanged when a conditional save finds another change tag.
class LibraryRecordStore {
public:
    virtual ~LibraryRecordStore() = default;

    // The name of the account the record belongs to ("user@host").
    virtual QString account() const = 0;
    // Creates the folders the record lives in; existing ones are fine.
    virtual Task<Outcome<Done>> prepare(CancelToken token) = 0;
    // The record's current change tag.
    virtual Task<Outcome<QString>> fetchTag(CancelToken token) = 0;
    virtual Task<Outcome<LibraryRecord>> fetchRecord(CancelToken token) = 0;
    // Saves the archive only while the record still has the change tag
    // `expectedTag`, or, without one, only when there is no record yet.
    // Gives the new change tag; none when the server did not tell it and
    // what it holds now could not be confirmed as this save.
    virtual Task<Outcome<std::optional<QString>>> save(QByteArray archive,
                                                       std::optional<QString> expectedTag,
                                                       CancelToken token) = 0;
};

}  // namespace orvanta

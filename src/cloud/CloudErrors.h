#pragma once

#include "platform/Failure.h"

#include <QString>

#include <optional>

namespace orvanta {

// Failures of the record store carry the cloud database's error codes, so
// that the sync loop decides retries the same way whatever the store is.
namespace ErrorDomain {
inline const QString cloud = QStringLiteral("cloud");
}  // namespace ErrorDomain

namespace CloudError {
enum Code : long {
    networkUnavailable = 3,
    networkFailure = 4,
    serviceUnavailable = 6,
    requestRateLimited = 7,
    notAuthenticated = 9,
    unknownItem = 11,
    serverRecordChanged = 14,
    zoneBusy = 23,
    zoneNotFound = 26,
    // Not one of the database's own codes: the server answered in a way the
    // library cannot work with (no strong change tag, an unexpected status).
    serverRejectedRequest = 15,
};
}  // namespace CloudError

// The file errors the library reports for a missing or unreadable library.
namespace FileError {
enum Code : long {
    fileReadUnknown = 256,
    fileReadCorruptFile = 259,
    fileWriteUnknown = 512,
};
}  // namespace FileError

// A cloud failure with its Ukrainian description and the delay the server
// asked for, if any.
Failure cloudFailure(long code, const QString& detail = {},
                     std::optional<double> retryAfter = std::nullopt);
// A file failure of the library ("file" domain) with its code.
Failure libraryFileFailure(long code, const QString& detail);

bool isCloudFailure(const Failure& failure, long code);

}  // namespace orvanta

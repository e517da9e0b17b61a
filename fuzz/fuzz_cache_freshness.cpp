// The image loader's freshness headers over arbitrary text: the input's
// lines are the values of "Cache-Control", "Expires", "Date" and "Age" (an
// empty line leaves that header out). Whatever lifetime they state ends at
// a valid time no earlier than now, and no later than a year from now when
// it comes from max-age.

#include "artwork/CacheFreshness.h"

#include <QTimeZone>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QDateTime now(QDate(2026, 12, 12), QTime(22, 0), QTimeZone::utc());
    static const QByteArray names[] = {"Cache-Control", "Expires", "Date", "Age"};
    const QList<QByteArray> values =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    orvanta::HttpResponse response;
    response.isHTTP = true;
    response.status = 200;
    for (qsizetype i = 0; i < std::min<qsizetype>(values.size(), std::size(names)); ++i) {
        if (!values[i].isEmpty())
            response.headers.append({names[i], values[i]});
    }
    const std::optional<QDateTime> expiry = orvanta::freshnessExpiry(response, now);
    if (!expiry)
        return 0;
    if (!expiry->isValid() || *expiry < now)
        std::abort();
    if (response.header("Cache-Control") && response.header("Cache-Control")->contains("max-age") &&
        !response.header("Expires") && *expiry > now.addYears(1)) {
        std::abort();
    }
    return 0;
}

/*
 * Checks one stream address and prints a single JSON line about it. probeAndDiscover first
 * resolves the address with StreamProbe, then asks for station details of the checked stream, and
 * stops at the first failure. probe runs that task and prints a success or error object from its
 * callback. The event loop keeps running until that callback ends it with the status.
 */
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "engine/RadioPlaybackEngine.h"
#include "engine/StreamProbe.h"

#include <QCoreApplication>

namespace orvanta::cli {

namespace {

// What the stream check passed on, and what the discovery then found.
struct ProbeReport {
    StreamCheckResult check;
    StationGenreEntry info;
};

Task<Outcome<ProbeReport>> probeAndDiscover(WebUrl address) {
    const StreamProbe probe;
    const Outcome<StreamCheckResult> checked = co_await probe.resolve(std::move(address));
    // A failed check becomes the report's failure, so discovery is never tried.
    if (!checked)
        co_return checked.propagate<ProbeReport>();
    const Outcome<StationGenreEntry> info = co_await probe.stationInfo(*checked);
    // A failed discovery fails the whole probe even though the check passed.
    if (!info)
        co_return info.propagate<ProbeReport>();
    co_return ProbeReport{*checked, *info};
}

}  // namespace

int probe(const WebUrl& address) {
    // Starts as failure; only a successful report sets 0.
    int status = 1;
    probeAndDiscover(address).then(nullptr, [&status](const Outcome<ProbeReport>& result) {
        if (result.ok()) {
            const StreamCheckResult& check = result->check;
            QJsonObject object{{"address", check.address.text()},
                               {"finalUrl", check.finalUrl.toString()},
                               {"status", check.status},
                               {"mimeType", check.mimeType}};
            // genre and logoUrl appear only when discovery found them; otherwise the keys are
            // absent, not null.
            if (result->info.genre)
                object.insert("genre", *result->info.genre);
            if (result->info.logoURL)
                object.insert("logoUrl", result->info.logoURL->text());
            printLine(object);
            status = 0;
        } else if (result.failed()) {
            // The error object is extended with the engine's classification of the same failure:
            // its message, whether it is permanent, and retryAfter, which is null when there is
            // none.
            const EngineFailure failure = RadioPlaybackEngine::failureOfCheck(result.failure());
            QJsonObject object = errorObject(result.failure());
            object.insert("message", failure.message);
            object.insert("permanent", failure.permanent);
            object.insert("retryAfter", failure.retryAfter ? QJsonValue(*failure.retryAfter)
                                                           : QJsonValue(QJsonValue::Null));
            printLine(object);
        }
        // exit ends the event loop and makes the status exec's result.
        QCoreApplication::exit(status);
    });
    // exec is entered only while status is still 1; a success reported before this point has
    // already set 0 and needs no event loop.
    if (status == 1)
        QCoreApplication::exec();
    return status;
}

}  // namespace orvanta::cli

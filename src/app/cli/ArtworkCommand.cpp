/*
 * Runs one cover search for the track named on the command line and prints the answer as a single
 * JSON line. A failure prints an error object with status 1; no track prints null with status 0.
 */
#include "app/wiring/ArtworkSearchServices.h"
#include "artwork/ArtworkLoader.h"
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <cstdio>

namespace orvanta::cli {

int artwork(const ArtworkArguments& arguments) {
    ArtworkLoader loader;
    ArtworkSearchServices services(Clock::system(), loader,
                                   arguments.useCache ? artworkLookupFile() : QString());
    RadioTrack track;
    track.artist = arguments.artist;
    track.title = arguments.title;
    std::optional<QUrl> stream;
    if (arguments.stream)
        stream = QUrl(*arguments.stream);

    Task<TrackArtworkSearch::Answer> search = services.search.artwork(track, stream);
    // The event loop runs only while the search is still pending. The continuation's exit(0) makes
    // exec() return here, and the status printed afterwards comes from the answer, not from that
    // exit code.
    if (!search.isDone()) {
        search.then(nullptr, [](const TrackArtworkSearch::Answer&) { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    const TrackArtworkSearch::Answer& answer = search.result();
    if (answer.failed()) {
        printLine(errorObject(answer.failure()));
        return 1;
    }
    if (!answer.ok() || !*answer) {
        std::fputs("null\n", stdout);
        std::fflush(stdout);
        return 0;
    }
    const RadioTrack& found = **answer;
    QJsonObject object;
    if (found.artworkUrl)
        object.insert("artworkUrl", found.artworkUrl->toString());
    if (found.storeURL)
        object.insert("storeUrl", found.storeURL->toString());
    printLine(object);
    return 0;
}

}  // namespace orvanta::cli

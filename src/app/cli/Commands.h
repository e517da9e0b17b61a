#pragma once

#include "stations/WebUrl.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace orvanta::cli {

// Each command takes its arguments already read and checked (CommandLine
// declares and reads them), prints its results to standard output and
// returns the process's exit status.

int cleanTitle(const QStringList& texts);

struct CatalogArguments {
    std::optional<QString> cacheFile;  // none: the application's own cache file
};
int catalog(const CatalogArguments& arguments);

int probe(const WebUrl& address);

struct PlayArguments {
    // Exactly one of the two is set.
    std::optional<QString> address;
    std::optional<QString> stationId;
    std::optional<double> seconds;  // none: until interrupted
};
int play(const PlayArguments& arguments);

struct HeadlessArguments {
    std::optional<double> seconds;  // none: until interrupted or told to quit
};
int headless(const HeadlessArguments& arguments);

int listStations();
int addStation(const QString& title, const QString& address);
int removeStation(const QString& id);
int importStations(const QString& file);
int exportStations(const QString& file);

struct SyncArguments {
    // None: the account the program is set up with.
    std::optional<QUrl> server;
    std::optional<QString> user;
};
int sync(const SyncArguments& arguments);

struct ArtworkArguments {
    QString artist;
    QString title;
    std::optional<QString> stream;  // the playing station's stream address
    bool useCache = true;
};
int artwork(const ArtworkArguments& arguments);

}  // namespace orvanta::cli

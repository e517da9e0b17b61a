/*
 * Holds only constants, no logic, several with %1 or %2 placeholders that callers fill in. The
 * JSON shapes quoted in the command descriptions are copies of what each command prints, kept in
 * step by hand, so changing a command's output means changing its description here too.
 */
#pragma once

// Everything the command-line front end says to a person, in one place, so
// that the wording stays consistent and can be reviewed (or translated)
// without reading the commands. The JSON keys are not here: they are the
// output format, not prose.

#include <QString>

namespace orvanta::cli::text {

// The texts below spell this name out literally rather than using the constant, so renaming the
// program means editing each of them.
inline const QString program = QStringLiteral("orvanta-radio-cli");

// The overall help, around the list of commands that CommandLine builds
// from the command declarations.
inline const QString overallUsage = QStringLiteral(
    "Usage: orvanta-radio-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
    "       orvanta-radio-cli --help | --version\n"
    "\n"
    "Commands (each prints one JSON object per line, UTF-8):\n");
// Begins with a newline so it stands apart from the command list printed before it. Its exit
// status 2 for an unusable command line is distinct from status 1, which the descriptions give for
// failures met while running.
inline const QString overallFooter = QStringLiteral(
    "\n"
    "Run \"orvanta-radio-cli COMMAND --help\" for a command's options and output.\n"
    "A command line that cannot be carried out prints {\"error\": {\"code\", \"message\"}}\n"
    "and exits with status 2.\n"
    "\n"
    "Environment: ORVANTA_CATALOG_URL, ORVANTA_IMAGE_URL, ORVANTA_CA_FILE,\n"
    "ORVANTA_AUDIO_SINK, XDG_CACHE_HOME, XDG_DATA_HOME, XDG_CONFIG_HOME,\n"
    "ORVANTA_ITUNES_URL, ORVANTA_DEEZER_URL, ORVANTA_MUSICBRAINZ_URL,\n"
    "ORVANTA_COVERART_URL, ORVANTA_TAVR_URL, ORVANTA_LOUNGE_URL.\n");
// "Usage: orvanta-radio-cli play [options] [URL]"
inline const QString commandUsage = QStringLiteral("Usage: orvanta-radio-cli %1 [options]%2\n");

inline const QString helpOption = QStringLiteral("Shows this text.");
inline const QString versionOption = QStringLiteral("Shows the program's version.");

// clean-title
inline const QString cleanTitleSummary =
    QStringLiteral("how in-band titles are repaired and split");
// Names the six keys cleanTitle prints, in its order. The -- marker is needed because an argument
// starting with a dash would otherwise be read as an option.
inline const QString cleanTitleDescription = QStringLiteral(
    "Repairs and splits in-band stream titles, one line per TEXT:\n"
    "{\"input\", \"clean\", \"title\", \"artist\", \"displayTitle\", \"displayArtist\"}.\n"
    "Put -- before a first TEXT that begins with a dash.");
// The text may repeat; with no TEXT given, cleanTitle prints nothing and still exits 0.
inline const QString cleanTitleTexts = QStringLiteral("A stream title; any number of them.");

// catalog
inline const QString catalogSummary = QStringLiteral("fetch the station catalog");
// Matches the catalog command: isCached and stations at the top, streamKey null for a station
// without one, and status 1 unless the fetch succeeds.
inline const QString catalogDescription = QStringLiteral(
    "Fetches the station catalog, or takes the cached copy when the server\n"
    "cannot be used:\n"
    "{\"isCached\", \"stations\": [{\"id\", \"title\", \"streamKey\"}]},\n"
    "or {\"error\": {\"code\", \"message\"}} with exit status 1.");
// Without the option, catalog uses defaultCatalogCacheFile().
inline const QString cacheOption =
    QStringLiteral("The catalog's cache file (default: the application's own).");

// probe
inline const QString probeSummary = QStringLiteral("the stream check of one address");
// Unlike the other commands, a probe failure is a flat object with error at the top level plus
// permanent and retryAfter. Genre and logo are left out when absent, whereas catalog writes null
// for a missing streamKey.
inline const QString probeDescription = QStringLiteral(
    "Checks one stream address as the player does before playing it, then looks\n"
    "for the station's genre and logo as the station list does: on success\n"
    "{\"address\", \"finalUrl\", \"status\", \"mimeType\", \"genre\", \"logoUrl\"} (genre\n"
    "and logo left out when none was found);\n"
    "on failure {\"error\", \"message\", \"permanent\", \"retryAfter\"} with exit status 1.");
inline const QString probeAddress = QStringLiteral("The stream's address.");

// play
inline const QString playSummary = QStringLiteral("play through the real coordinator and engine");
// These keys make up each state line, which headless prints as well (see headlessDescription).
inline const QString playDescription = QStringLiteral(
    "Plays a personal station made for URL, or a catalog station, through the\n"
    "real coordinator and engine. One line at every state change:\n"
    "{\"t\", \"phase\", \"attempt\", \"generation\", \"error\", \"title\", \"artist\",\n"
    " \"path\": \"live\"|\"platform\"|null}.\n"
    "Pauses and exits 0 after --seconds, on Ctrl+C or on SIGTERM. Never touches\n"
    "stored stations or settings.");
// Address and --station exclude each other and one is required; playNeedsSource and
// playNeedsOneSource are the texts for the two ways of breaking that.
inline const QString playAddress =
    QStringLiteral("The stream's address (unless --station is given).");
// N is the value's name; notSeconds is the text for a value that is not a number of seconds, where
// 0 counts as allowed.
inline const QString secondsOption = QStringLiteral("Pauses and exits after N seconds.");
inline const QString stationOption =
    QStringLiteral("Plays the catalog station with this id instead of an address.");
// The title of the personal station that play makes for an address.
inline const QString playStationTitle = QStringLiteral("orvanta-radio-cli");
// %1 is the id given with --station.
inline const QString unknownStation = QStringLiteral("The catalog has no station \"%1\".");

// headless
inline const QString headlessSummary =
    QStringLiteral("the whole player without a window, driven over MPRIS");
inline const QString headlessDescription = QStringLiteral(
    "Runs the whole player without a window, for a computer without a desktop:\n"
    "the listener's stations and settings, the desktop's media controls (MPRIS,\n"
    "so playerctl or media keys drive it) and the pause before sleep. Plays the\n"
    "remembered station at once if there is one, else waits for a command.\n"
    "Prints the same line as play at every state change. Pauses and exits 0\n"
    "after --seconds, on Ctrl+C, on SIGTERM or when asked to quit over MPRIS.\n"
    "When a player already runs in this session, says so and exits 0.");
// Ends in a newline and takes no placeholder, so it is printed as it stands, matching the exit 0
// that headlessDescription promises.
inline const QString headlessAlreadyRunning = QStringLiteral(
    "Orvanta Radio already runs in this session; control it with playerctl or the media "
    "keys.\n");

// Command lines that cannot be carried out.
inline const QString unknownCommand =
    QStringLiteral("orvanta-radio-cli: unknown command \"%1\"\n\n");
// %1 is the parser's message; like unknownCommand, this text ends in a blank line.
inline const QString overallError = QStringLiteral("orvanta-radio-cli: %1\n\n");
// The parser's own sentence ("Unknown option 'x'.", "Missing value after
// '--cache'.") and where to look.
inline const QString commandError = QStringLiteral("%1 See \"orvanta-radio-cli %2 --help\".");
// Sentences here end in a full stop so that they fit as commandError's %1, which appends the
// pointer to the command's own help after a space.
inline const QString unexpectedArgument = QStringLiteral("Unexpected argument \"%1\".");
inline const QString probeNeedsAddress = QStringLiteral("probe needs an address");
// %1 is the text given where an address was expected.
inline const QString notAnAddress = QStringLiteral("\"%1\" is not a web address.");
inline const QString playNeedsSource = QStringLiteral("play needs an address or --station ID");
inline const QString playNeedsOneSource =
    QStringLiteral("play takes an address or --station ID, not both.");
inline const QString notSeconds =
    QStringLiteral("--seconds needs a number of seconds (0 or more), not \"%1\".");

// stations
inline const QString stationsSummary =
    QStringLiteral("list, add, remove, import or export personal stations");
// Import skips refused stations and duplicates instead of failing, reporting each under skipped
// with a reason. The station object is what list, add and remove print.
inline const QString stationsDescription = QStringLiteral(
    "Works on the listener's personal stations (the program's own settings):\n"
    "  stations list             one line per station\n"
    "  stations add NAME URL     adds a station, prints it\n"
    "  stations remove ID        removes a station, prints the rest\n"
    "  stations import FILE      adds the stations of an M3U/M3U8, PLS or XSPF file\n"
    "                            as add does, skipping refused ones and duplicates;\n"
    "                            prints {\"added\", \"skipped\": [{\"title\", \"url\",\n"
    "                            \"reason\"}], \"summary\"}\n"
    "  stations export FILE      writes the stations as M3U8 with titles, prints\n"
    "                            {\"exported\", \"file\"}\n"
    "Each station is {\"id\", \"title\", \"url\", \"artworkFilename\"}; a refused\n"
    "station or an unknown id prints {\"error\": {\"code\", \"message\"}} and exits 1.");
// A short form for the action argument's own description. stationsNeedsAction repeats the same
// five actions as a sentence, so both change together with stationsDescription.
inline const QString stationsAction =
    QStringLiteral("list, add NAME URL, remove ID, import FILE or export FILE.");
inline const QString stationsNeedsAction =
    QStringLiteral("stations needs list, add NAME URL, remove ID, import FILE or export FILE.");
inline const QString noSuchStation = QStringLiteral("There is no personal station \"%1\".");

// sync
inline const QString syncSummary = QStringLiteral("sync the personal stations through WebDAV");
// The password never comes from an option: the environment variable is used first, and the first
// line of standard input only without it.
inline const QString syncDescription = QStringLiteral(
    "Runs one synchronisation of the personal stations with the WebDAV folder\n"
    "the program is set up with (or --server and --user), to its end, and prints\n"
    "the resulting stations as stations list does. The app password comes from\n"
    "ORVANTA_WEBDAV_PASSWORD or, without it, the first line of standard input.\n"
    "A failed pass prints {\"error\": {\"code\", \"message\"}} and exits 1.");
inline const QString serverOption = QStringLiteral("The WebDAV folder's https address.");
inline const QString userOption = QStringLiteral("The user name on that server.");
inline const QString syncNeedsAccount =
    QStringLiteral("sync needs --server URL and --user NAME: no account is set up.");
// %1 is the server address that was refused.
inline const QString syncNeedsHttps =
    QStringLiteral("\"%1\" is not an https address of a WebDAV folder.");

// artwork
inline const QString artworkSummary = QStringLiteral("search a track's cover");
// Matches the artwork command: each key is written only when the found track has that address,
// null is printed when no track is found, and a failed search exits 1.
inline const QString artworkDescription = QStringLiteral(
    "Runs the cover search once for a track (the music catalogs, then the\n"
    "fallbacks), with the application's lookup cache unless --no-cache:\n"
    "{\"artworkUrl\", \"storeUrl\"} (keys present when found) or null;\n"
    "or {\"error\": {\"code\", \"message\"}} with exit status 1.");
inline const QString artistOption = QStringLiteral("The track's artist.");
inline const QString titleOption = QStringLiteral("The track's title.");
inline const QString streamOption =
    QStringLiteral("The stream address of the station playing it (for its own feeds).");
// When useCache is false, the artwork command hands the search services an empty file path instead
// of artworkLookupFile().
inline const QString noCacheOption = QStringLiteral("Neither read nor write the lookup cache.");
inline const QString artworkNeedsTrack = QStringLiteral("artwork needs --artist and --title.");

}  // namespace orvanta::cli::text

/*
 * Turns the process's argument list into a single subcommand run and an exit status.
 * runCommandLine parses only the global -h/-v options and the command name, and leaves everything
 * after the name to the command. It then looks the name up in the table that commands() builds.
 * runCommand gives that command a fresh QCommandLineParser holding --help plus the command's
 * declared options and positional argument, and handles parse errors and --help itself. Otherwise
 * it hands the parser to the declaration's run lambda, which checks the words, fills the argument
 * struct from Commands.h and calls the command; a Failure from it is printed as an error object
 * and gives status 2.
 */
#include "cli/CommandLine.h"

#include "cli/CliTexts.h"
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/SearchCommand.h"
#include "platform/Outcome.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <functional>

namespace orvanta::cli {

namespace {

// How a command's positional words appear in its --help. name and description go to Qt's argument
// listing; syntax is shown there too and after the command name in the usage line, e.g.
// "[TEXT...]".
struct Positional {
    QString name;
    QString description;
    QString syntax;
};

// What a command accepts, and how its parsed command line becomes the
// command's own arguments: `run` reads and checks them, then runs the command,
// or returns a failure for a command line that parses but cannot be carried
// out (a missing address, a number that is none).
struct CommandDeclaration {
    QString name;
    QString summary;
    QString description;
    // These are added to the command's parser next to --help, so any option not listed here makes
    // parsing fail for that command.
    QList<QCommandLineOption> options = {};
    // Without one, the help lists no positional, but run still sees any stray words; catalog,
    // headless, sync and artwork reject them themselves.
    std::optional<Positional> positional = std::nullopt;
    // Free texts may look like options once the first one is given.
    bool optionsOnlyBeforeArguments = false;
    std::function<Outcome<int>(const QCommandLineParser&)> run;
};

// Built once on first call and shared by the top-level parser and every command parser, so
// -h/--help behaves the same everywhere.
const QCommandLineOption& helpOption() {
    static const QCommandLineOption option({QStringLiteral("h"), QStringLiteral("help")},
                                           text::helpOption);
    return option;
}

// Only the top-level parser knows this option; after a command name, "-v" is an unknown option for
// that command.
const QCommandLineOption& versionOption() {
    static const QCommandLineOption option({QStringLiteral("v"), QStringLiteral("version")},
                                           text::versionOption);
    return option;
}

// At most one positional argument.
Outcome<std::optional<QString>> singleArgument(const QCommandLineParser& parser) {
    const QStringList arguments = parser.positionalArguments();
    // The second word is the one named as unexpected: "probe a b" fails on "b".
    if (arguments.size() > 1)
        return Failure::arguments(text::unexpectedArgument.arg(arguments[1]));
    // No words gives an empty optional, so each caller decides whether the argument is required
    // (probe) or optional (play, search).
    return arguments.isEmpty() ? std::nullopt : std::optional(arguments.first());
}

// The --seconds option's value, when given: a finite number, 0 or more.
Outcome<std::optional<double>> secondsArgument(const QCommandLineParser& parser,
                                               const QCommandLineOption& option) {
    // An unset option is not an error: the caller gets an empty optional and runs without a limit.
    if (!parser.isSet(option))
        return std::optional<double>();
    bool ok = false;
    const double value = parser.value(option).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return Failure::arguments(text::notSeconds.arg(parser.value(option)));
    return std::optional<double>(value);
}

// Declares every command in one static table built on first call; its order is both the order of
// the overall help listing and the order of name lookup. The options are function statics too, so
// the capture-less run lambdas can refer to them, and isSet/value ask about the very options each
// command declared.
const QList<CommandDeclaration>& commands() {
    static const QCommandLineOption cache(QStringLiteral("cache"), text::cacheOption,
                                          QStringLiteral("FILE"));
    static const QCommandLineOption seconds(QStringLiteral("seconds"), text::secondsOption,
                                            QStringLiteral("N"));
    static const QCommandLineOption station(QStringLiteral("station"), text::stationOption,
                                            QStringLiteral("ID"));
    static const QCommandLineOption artworkArtist(QStringLiteral("artist"), text::artistOption,
                                                  QStringLiteral("A"));
    static const QCommandLineOption artworkTitle(QStringLiteral("title"), text::titleOption,
                                                 QStringLiteral("T"));
    // It shares the name "station" with play's option, but the two never meet: each command's
    // parser holds only its own options.
    static const QCommandLineOption artworkStream(QStringLiteral("station"), text::streamOption,
                                                  QStringLiteral("STREAM_URL"));
    // A flag without a value; artwork turns its presence into useCache being false.
    static const QCommandLineOption noCache(QStringLiteral("no-cache"), text::noCacheOption);
    static const QCommandLineOption searchTag(QStringLiteral("tag"), text::tagOption,
                                              QStringLiteral("T"));
    static const QCommandLineOption searchCountry(QStringLiteral("country"), text::countryOption,
                                                  QStringLiteral("CC"));

    static const QCommandLineOption server(QStringLiteral("server"), text::serverOption,
                                           QStringLiteral("URL"));
    static const QCommandLineOption user(QStringLiteral("user"), text::userOption,
                                         QStringLiteral("NAME"));

    static const QList<CommandDeclaration> declarations{
        {.name = QStringLiteral("clean-title"),
         .summary = text::cleanTitleSummary,
         .description = text::cleanTitleDescription,
         .positional =
             Positional{QStringLiteral("TEXT"), text::cleanTitleTexts, QStringLiteral("[TEXT...]")},
         .optionsOnlyBeforeArguments = true,
         .run = [](const QCommandLineParser& parser) -> Outcome<int> {
             // The word count is not checked: zero texts is passed on as an empty list.
             return cleanTitle(parser.positionalArguments());
         }},
        {.name = QStringLiteral("catalog"),
         .summary = text::catalogSummary,
         .description = text::catalogDescription,
         .options = {cache},
         .run = [](const QCommandLineParser& parser) -> Outcome<int> {
             // Only the first stray word is reported, e.g. "catalog x y" names "x".
             if (!parser.positionalArguments().isEmpty())
                 return Failure::arguments(
                     text::unexpectedArgument.arg(parser.positionalArguments().first()));
             CatalogArguments arguments;
             if (parser.isSet(cache))
                 arguments.cacheFile = parser.value(cache);
             return catalog(arguments);
         }},
        {.name = QStringLiteral("probe"),
         .summary = text::probeSummary,
         .description = text::probeDescription,
         .positional = Positional{QStringLiteral("URL"), text::probeAddress, QStringLiteral("URL")},
         .run = [](const QCommandLineParser& parser) -> Outcome<int> {
             const Outcome<std::optional<QString>> argument = singleArgument(parser);
             if (!argument)
                 return argument.failure();
             // The address is required here even though singleArgument allows none. The count
             // check comes first, so "probe a b" reports the extra word instead.
             if (!*argument)
                 return Failure::arguments(text::probeNeedsAddress);
             // A word that WebUrl::parse refuses is quoted back as typed.
             const std::optional<WebUrl> address = WebUrl::parse(**argument);
             if (!address)
                 return Failure::arguments(text::notAnAddress.arg(**argument));
             return probe(*address);
         }},
        {.name = QStringLiteral("play"),
         .summary = text::playSummary,
         .description = text::playDescription,
         .options = {station, seconds},
         .positional =
             Positional{QStringLiteral("URL"), text::playAddress, QStringLiteral("[URL]")},
         .run = [](const QCommandLineParser& parser) -> Outcome<int> {
             const Outcome<std::optional<QString>> argument = singleArgument(parser);
             if (!argument)
                 return argument.failure();
             PlayArguments arguments;
             arguments.address = *argument;
             if (parser.isSet(station))
                 arguments.stationId = parser.value(station);
             // The source rules are checked before --seconds, so a command line with no source
             // reports that even when --seconds is also bad.
             if (!arguments.address && !arguments.stationId)
                 return Failure::arguments(text::playNeedsSource);
             // Giving both a URL and --station is refused rather than picking one.
             if (arguments.address && arguments.stationId)
                 return Failure::arguments(text::playNeedsOneSource);
             const Outcome<std::optional<double>> limit = secondsArgument(parser, seconds);
             if (!limit)
                 return limit.failure();
             arguments.seconds = *limit;
             return play(arguments);
         }},
        {.name = QStringLiteral("headless"),
         .summary = text::headlessSummary,
         .description = text::headlessDescription,
         .options = {seconds},
         .run = [](const QCommandLineParser& parser) -> Outcome<int> {
             if (!parser.positionalArguments().isEmpty())
                 return Failure::arguments(
                     text::unexpectedArgument.arg(parser.positionalArguments().first()));
             // headless takes no positional word, so only --seconds can fail here.
             const Outcome<std::optional<double>> limit = secondsArgument(parser, seconds);
             if (!limit)
                 return limit.failure();
             return headless(HeadlessArguments{*limit});
         }},
        {.name = QStringLiteral("stations"),
         .summary = text::stationsSummary,
         .description = text::stationsDescription,
         .positional = Positional{QStringLiteral("ACTION"), text::stationsAction,
                                  QStringLiteral("list | add NAME URL | remove ID | "
                                                 "import FILE | export FILE")},
         .optionsOnlyBeforeArguments = true,
         .run = [](const QCommandLineParser& parser) -> Outcome<int> {
             const QStringList arguments = parser.positionalArguments();
             // value(0) yields an empty string when no words were given; that matches no action
             // and falls through to the usage failure.
             const QString action = arguments.value(0);
             // Each action needs its exact word count, the action included. "stations add Jazz
             // URL" has 3 and reaches addStation(title, address); "stations add Jazz" has 2 and is
             // refused like an unknown action.
             if (action == QLatin1String("list") && arguments.size() == 1)
                 return listStations();
             if (action == QLatin1String("add") && arguments.size() == 3)
                 return addStation(arguments[1], arguments[2]);
             if (action == QLatin1String("remove") && arguments.size() == 2)
                 return removeStation(arguments[1]);
             if (action == QLatin1String("import") && arguments.size() == 2)
                 return importStations(arguments[1]);
             if (action == QLatin1String("export") && arguments.size() == 2)
                 return exportStations(arguments[1]);
             return Failure::arguments(text::stationsNeedsAction);
         }},
        {.name = QStringLiteral("sync"),
         .summary = text::syncSummary,
         .description = text::syncDescription,
         .options = {server, user},
         .run = [](const QCommandLineParser& parser) -> Outcome<int> {
             if (!parser.positionalArguments().isEmpty())
                 return Failure::arguments(
                     text::unexpectedArgument.arg(parser.positionalArguments().first()));
             SyncArguments arguments;
             if (parser.isSet(server))
                 arguments.server = QUrl(parser.value(server));
             if (parser.isSet(user))
                 arguments.user = parser.value(user);
             return sync(arguments);
         }},
        {.name = QStringLiteral("artwork"),
         .summary = text::artworkSummary,
         .description = text::artworkDescription,
         .options = {artworkArtist, artworkTitle, artworkStream, noCache},
         .run = [](const QCommandLineParser& parser) -> Outcome<int> {
             if (!parser.positionalArguments().isEmpty())
                 return Failure::arguments(
                     text::unexpectedArgument.arg(parser.positionalArguments().first()));
             // Both --artist and --title are required; the stream (--station) and --no-cache are
             // optional.
             if (!parser.isSet(artworkArtist) || !parser.isSet(artworkTitle))
                 return Failure::arguments(text::artworkNeedsTrack);
             // The stream starts empty and useCache is the inverse of --no-cache, so leaving the
             // flag out means the cache is used.
             ArtworkArguments arguments{parser.value(artworkArtist), parser.value(artworkTitle),
                                        std::nullopt, !parser.isSet(noCache)};
             if (parser.isSet(artworkStream))
                 arguments.stream = parser.value(artworkStream);
             return artwork(arguments);
         }},
        {.name = QStringLiteral("search"),
         .summary = text::searchSummary,
         .description = text::searchDescription,
         .options = {searchTag, searchCountry},
         .positional =
             Positional{QStringLiteral("TEXT"), text::searchText, QStringLiteral("[TEXT]")},
         .run = [](const QCommandLineParser& parser) -> Outcome<int> {
             const Outcome<std::optional<QString>> argument = singleArgument(parser);
             if (!argument)
                 return argument.failure();
             // All three inputs are trimmed, and an unset option reads as an empty string. The
             // country is also upper-cased, so " de " becomes "DE".
             SearchArguments arguments{argument->value_or(QString()).trimmed(),
                                       parser.value(searchTag).trimmed(),
                                       parser.value(searchCountry).trimmed().toUpper()};
             // At least one of text, tag or country must be non-empty after trimming, so a search
             // of only spaces is refused.
             if (arguments.text.isEmpty() && arguments.tag.isEmpty() &&
                 arguments.countryCode.isEmpty())
                 return Failure::arguments(text::searchNeedsSomething);
             // Accepts an empty code or exactly two letters: after upper-casing, "de" passes while
             // "deu" and "d1" fail. The error quotes the value as typed.
             static const QRegularExpression country(QStringLiteral("^([A-Z]{2})?$"));
             if (!country.match(arguments.countryCode).hasMatch())
                 return Failure::arguments(text::notACountry.arg(parser.value(searchCountry)));
             return search(arguments);
         }},
    };
    return declarations;
}

// Writes the text as UTF-8 bytes and flushes at once, so help and errors appear before the process
// exits or enters an event loop.
void print(const QString& text, std::FILE* stream) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString overallHelp() {
    QString help = text::overallUsage;
    for (const CommandDeclaration& command : commands())
        help += QStringLiteral("  %1%2\n").arg(command.name, -14).arg(command.summary);
    return help + text::overallFooter;
}

// Runs one declared command on the words after its name. It returns 2 for a parse failure or a
// failure from run, 0 after printing help, and otherwise the command's own status.
int runCommand(const CommandDeclaration& command, const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(command.description);
    parser.addOption(helpOption());
    parser.addOptions(command.options);
    if (command.positional) {
        parser.addPositionalArgument(command.positional->name, command.positional->description,
                                     command.positional->syntax);
    }
    // From the first positional word on, every word counts as positional, so a clean-title text or
    // a station title may begin with "-".
    if (command.optionsOnlyBeforeArguments)
        parser.setOptionsAfterPositionalArgumentsMode(
            QCommandLineParser::ParseAsPositionalArguments);
    // parse treats the first entry as the program name, so text::program is put in front; the
    // command name itself is not passed again.
    if (!parser.parse(QStringList{text::program} + arguments)) {
        printLine(errorObject(
            Failure::arguments(text::commandError.arg(parser.errorText(), command.name))));
        return 2;
    }
    // Help takes priority over running: "play --help" prints usage even when run would fail. It
    // does not help when parsing already failed, e.g. on an unknown option.
    if (parser.isSet(helpOption())) {
        // Qt's own usage line names the program by the path it was started
        // with and puts the options before the command; the rest is kept.
        const QString qtHelp = parser.helpText();
        const QString syntax = command.positional ? u' ' + command.positional->syntax : QString();
        // Qt's first line, up to its first newline, is replaced by the command's own usage with
        // the positional syntax appended, e.g. " [URL]" for play.
        print(text::commandUsage.arg(command.name, syntax) + qtHelp.mid(qtHelp.indexOf(u'\n') + 1),
              stdout);
        return 0;
    }
    // run is reached only after a successful parse without --help.
    const Outcome<int> status = command.run(parser);
    if (status.failed()) {
        printLine(errorObject(status.failure()));
        return 2;
    }
    return *status;
}

}  // namespace

int runCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addOption(helpOption());
    parser.addOption(versionOption());
    // This positional only lets the parser accept the command name; its empty description is never
    // shown, because the overall help comes from overallHelp.
    parser.addPositionalArgument(QStringLiteral("command"), QString());
    // Everything from the command on is the command's own.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // Only options before the command name are checked here: "-x play" prints the error and the
    // overall help to standard error and gives status 2.
    if (!parser.parse(arguments)) {
        print(text::overallError.arg(parser.errorText()) + overallHelp(), stderr);
        return 2;
    }
    // Help is checked before version, so "-h -v" prints help.
    if (parser.isSet(helpOption())) {
        print(overallHelp(), stdout);
        return 0;
    }
    if (parser.isSet(versionOption())) {
        print(QStringLiteral("%1 %2\n").arg(text::program, QCoreApplication::applicationVersion()),
              stdout);
        return 0;
    }
    // Because options after the name are taken as positional, "play --seconds 5 URL" leaves play,
    // --seconds, 5 and URL here. The name is taken off and the other three go to the command.
    QStringList rest = parser.positionalArguments();
    // With no command at all, the overall help goes to standard output, but with status 2 rather
    // than the 0 that -h gives.
    if (rest.isEmpty()) {
        print(overallHelp(), stdout);
        return 2;
    }
    const QString name = rest.takeFirst();
    // Names are matched exactly and case-sensitively against the table; the first match wins.
    for (const CommandDeclaration& command : commands()) {
        if (command.name == name)
            return runCommand(command, rest);
    }
    print(text::unknownCommand.arg(name) + overallHelp(), stderr);
    return 2;
}

}  // namespace orvanta::cli

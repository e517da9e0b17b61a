/*
 * Declares the search command's arguments and its entry point, with the help texts and error
 * messages the command line shows for it. search returns the process exit status: 0 after printing
 * the stations, 1 otherwise.
 */
#pragma once

#include <QString>

namespace orvanta::cli {

// search: the public station directory, by name, tag and country.
struct SearchArguments {
    QString text;
    QString tag;
    QString countryCode;
};
int search(const SearchArguments& arguments);

namespace text {
inline const QString searchSummary = QStringLiteral("search the public station directory");
// This text lists the JSON fields that stationLine in SearchCommand.cpp prints, so the two lists
// must stay the same.
inline const QString searchDescription = QStringLiteral(
    "Searches the public station directory (Radio Browser) by name, tag and\n"
    "country, the most listened to first (at most 50), one line per station:\n"
    "{\"uuid\", \"name\", \"url\", \"favicon\", \"tags\", \"countryCode\", \"codec\",\n"
    "\"bitrate\", \"hls\", \"refusal\"}; \"refusal\" is null for a stream that can be\n"
    "added, else the reason it cannot. Exits with status 1 when the directory\n"
    "cannot be reached. ORVANTA_DIRECTORY_URL (an origin) names the directory\n"
    "server instead of looking its servers up.");
inline const QString searchText = QStringLiteral("Words of the station's name.");
inline const QString tagOption = QStringLiteral("Only stations with this tag.");
inline const QString countryOption =
    QStringLiteral("Only stations of this country (two-letter code, such as UA).");
// Names the three fields of SearchArguments as alternatives to one another.
inline const QString searchNeedsSomething =
    QStringLiteral("search needs a TEXT, a --tag or a --country.");
// QString::arg fills %1 with the rejected country text.
inline const QString notACountry = QStringLiteral("\"%1\" is not a two-letter country code.");
}  // namespace text

}  // namespace orvanta::cli

/*
 * Turns a LibraryCheckpoint into compact JSON and back, so it can be kept under a preference key
 * between passes. encode writes the account, the tag only when there is one, and each station in
 * its own JSON form. decode checks the kinds of the three fields before it reads any station, and
 * it stops at the first station that fails, so a checkpoint is read whole or not at all.
 */
#include "cloud/LibraryCheckpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvanta {

QByteArray LibraryCheckpoint::encode() const {
    QJsonObject object;
    object.insert(QStringLiteral("account"), account);
    // A missing tag is left out rather than written as null; decode accepts an absent, null or
    // string tag, and the first two both come back as no tag.
    if (tag)
        object.insert(QStringLiteral("tag"), *tag);
    QJsonArray list;
    for (const PersonalStation& station : stations)
        list.append(station.toJson());
    object.insert(QStringLiteral("stations"), list);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Outcome<LibraryCheckpoint> LibraryCheckpoint::decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Failure::decoding(QStringLiteral("The sync checkpoint is not a JSON object."));
    const QJsonObject object = document.object();
    const QJsonValue account = object.value(QStringLiteral("account"));
    const QJsonValue tag = object.value(QStringLiteral("tag"));
    const QJsonValue stations = object.value(QStringLiteral("stations"));
    if (!account.isString() || !(tag.isUndefined() || tag.isNull() || tag.isString()) ||
        !stations.isArray())
        return Failure::decoding(QStringLiteral("The sync checkpoint lacks a field."));
    LibraryCheckpoint checkpoint;
    checkpoint.account = account.toString();
    if (tag.isString())
        checkpoint.tag = tag.toString();
    const QJsonArray list = stations.toArray();
    for (qsizetype index = 0; index < list.size(); ++index) {
        // Each entry gets a path such as stations[2], so a decoding failure names the entry that
        // broke.
        Outcome<PersonalStation> station =
            PersonalStation::fromJson(list.at(index), QStringLiteral("stations[%1]").arg(index));
        if (!station.ok())
            return station.propagate<LibraryCheckpoint>();
        checkpoint.stations.append(std::move(*station));
    }
    return checkpoint;
}

}  // namespace orvanta

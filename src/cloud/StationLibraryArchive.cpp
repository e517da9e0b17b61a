/*
 * Reads and writes the station library archive, built and parsed through libplist. The archive is
 * a binary property list holding a version number, an array of station dictionaries, and a
 * dictionary of photo bytes keyed by file name. decode checks the size and header first, then the
 * node type of each field, then turns each station node into a PersonalStation and copies only the
 * photos that stations name. validateArchive is a separate step: it enforces version 1, unique ids
 * and streams, valid stations, and acceptable photo names and sizes.
 */
#include "cloud/StationLibraryArchive.h"

#include "cloud/CloudErrors.h"
#include "stations/CatalogAddress.h"

#include <QSet>
#include <QUuid>

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace orvanta {

namespace {

// Frees the whole tree when the root owner goes out of scope, including on every early return in
// decode.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistDeleter>;

// Every decoding problem gives the same corrupt-file error code, with a detail text added to the
// message.
Failure corrupt(const QString& detail) {
    return libraryFileFailure(FileError::fileReadCorruptFile,
                              QStringLiteral("The station library is damaged: ") + detail);
}

plist_t stationNode(const PersonalStation& station) {
    plist_t node = plist_new_dict();
    // The id is written in upper case without braces, which is the 36-character form
    // stationFromNode insists on.
    plist_dict_set_item(
        node, "id",
        plist_new_string(station.id.toString(QUuid::WithoutBraces).toUpper().toUtf8().constData()));
    plist_dict_set_item(node, "title", plist_new_string(station.title.toUtf8().constData()));
    plist_dict_set_item(node, "url", plist_new_string(station.url.text().toUtf8().constData()));
    // A station without a photo gets no key at all. decode reads an absent key as no photo, but a
    // present key of the wrong type as damage.
    if (station.artworkFilename)
        plist_dict_set_item(node, "artworkFilename",
                            plist_new_string(station.artworkFilename->toUtf8().constData()));
    return node;
}

std::optional<QString> stringValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    // The encoder writes C strings: a text with a NUL would not come back whole.
    if (!text || std::memchr(text, 0, length))
        return std::nullopt;
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

Outcome<PersonalStation> stationFromNode(plist_t node, int index) {
    const QString where = QStringLiteral("station %1").arg(index);
    if (!node || plist_get_node_type(node) != PLIST_DICT)
        return corrupt(where + QStringLiteral(" is not a dictionary"));
    const std::optional<QString> id = stringValue(plist_dict_get_item(node, "id"));
    const std::optional<QString> title = stringValue(plist_dict_get_item(node, "title"));
    const std::optional<QString> address = stringValue(plist_dict_get_item(node, "url"));
    if (!id || !title || !address)
        return corrupt(where + QStringLiteral(" lacks its id, title or url"));
    const QUuid uuid = QUuid::fromString(*id);
    // The length check rejects other forms QUuid::fromString accepts, such as the braced one, so
    // only the written form passes.
    if (uuid.isNull() || id->size() != 36)
        return corrupt(where + QStringLiteral(" has a malformed id"));
    const std::optional<WebUrl> url = WebUrl::parse(*address);
    if (!url)
        return corrupt(where + QStringLiteral(" has a malformed url"));
    std::optional<QString> photo;
    if (plist_t photoNode = plist_dict_get_item(node, "artworkFilename")) {
        photo = stringValue(photoNode);
        if (!photo)
            return corrupt(where + QStringLiteral(" has a malformed artworkFilename"));
    }
    return PersonalStation(uuid, *title, *url, photo);
}

}  // namespace

QByteArray StationLibraryArchive::encode() const {
    PlistNode root(plist_new_dict());
    // libplist dictionaries and arrays take ownership of the items given to them, so freeing the
    // root frees every child.
    plist_dict_set_item(root.get(), "version", plist_new_uint(static_cast<uint64_t>(version)));
    plist_t list = plist_new_array();
    for (const PersonalStation& station : stations)
        plist_array_append_item(list, stationNode(station));
    plist_dict_set_item(root.get(), "stations", list);
    plist_t photoNodes = plist_new_dict();
    for (auto it = photos.cbegin(); it != photos.cend(); ++it)
        plist_dict_set_item(
            photoNodes, it.key().toUtf8().constData(),
            plist_new_data(it.value().constData(), static_cast<uint64_t>(it.value().size())));
    plist_dict_set_item(root.get(), "photos", photoNodes);
    char* bytes = nullptr;
    uint32_t length = 0;
    // libplist allocates the output. It is copied into the QByteArray and then released with the
    // matching libplist call.
    plist_to_bin(root.get(), &bytes, &length);
    QByteArray result(bytes, static_cast<qsizetype>(length));
    plist_to_bin_free(bytes);
    return result;
}

Outcome<StationLibraryArchive> StationLibraryArchive::decode(const QByteArray& bytes) {
    // The size is checked before parsing, so an oversized record never reaches libplist.
    if (bytes.size() > maximumArchiveBytes)
        return corrupt(QStringLiteral("it is larger than %1 bytes").arg(maximumArchiveBytes));
    // Only the binary form is read: the XML and JSON forms are never written.
    if (!bytes.startsWith("bplist00"))
        return corrupt(QStringLiteral("it is not a binary property list"));
    plist_t parsed = nullptr;
    // parsed starts out null, so a parse that yields nothing is caught by the type check below.
    plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &parsed);
    PlistNode root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return corrupt(QStringLiteral("it is not a property-list dictionary"));

    StationLibraryArchive archive;
    plist_t versionNode = plist_dict_get_item(root.get(), "version");
    if (!versionNode || plist_get_node_type(versionNode) != PLIST_UINT)
        return corrupt(QStringLiteral("it has no version"));
    uint64_t version = 0;
    plist_get_uint_val(versionNode, &version);
    // Versions above one million become -1, so the cast to qint64 cannot overflow; validateArchive
    // then rejects that value, as it rejects every version but 1.
    archive.version = version > 1'000'000 ? -1 : static_cast<qint64>(version);

    plist_t list = plist_dict_get_item(root.get(), "stations");
    if (!list || plist_get_node_type(list) != PLIST_ARRAY)
        return corrupt(QStringLiteral("it has no station list"));
    const uint32_t count = plist_array_get_size(list);
    // Stations are read in order, and the first bad one fails the whole archive with its index in
    // the message.
    for (uint32_t index = 0; index < count; ++index) {
        Outcome<PersonalStation> station =
            stationFromNode(plist_array_get_item(list, index), static_cast<int>(index));
        if (!station.ok())
            return station.propagate<StationLibraryArchive>();
        archive.stations.append(std::move(*station));
    }

    plist_t photoNodes = plist_dict_get_item(root.get(), "photos");
    if (!photoNodes || plist_get_node_type(photoNodes) != PLIST_DICT)
        return corrupt(QStringLiteral("it has no photo dictionary"));
    // The keys are never read as text: libplist aborts the whole program on a
    // key holding a NUL (it asserts that the text and its length agree).
    // Photos are looked up by the names the stations give instead; one that no
    // station names would never be used.
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(photoNodes, &iterator);
    // This pass only checks that every photo value is data, walking values without their keys. The
    // iterator is freed on the failing exit and on the normal one.
    for (;;) {
        plist_t value = nullptr;
        plist_dict_next_item(photoNodes, iterator, nullptr, &value);
        if (!value)
            break;
        if (plist_get_node_type(value) != PLIST_DATA) {
            free(iterator);
            return corrupt(QStringLiteral("a photo is not data"));
        }
    }
    free(iterator);
    // A photo name that several stations share is copied only once, for the first of them.
    for (const PersonalStation& station : std::as_const(archive.stations)) {
        if (!station.artworkFilename || archive.photos.contains(*station.artworkFilename))
            continue;
        const plist_t value =
            plist_dict_get_item(photoNodes, station.artworkFilename->toUtf8().constData());
        // decode does not reject a missing photo; validateArchive reports it.
        if (!value)
            continue;  // validation names the missing photo
        uint64_t length = 0;
        const char* data = plist_get_data_ptr(value, &length);
        archive.photos.insert(*station.artworkFilename,
                              QByteArray(data, static_cast<qsizetype>(length)));
    }
    return archive;
}

Outcome<Done> validateArchive(qint64 version, const QList<PersonalStation>& stations,
                              const QMap<QString, QByteArray>& photos,
                              const PhotoFileAddress& photoFileAddress) {
    // Checks run in this order and the first failure is returned: the version, then for each
    // station a duplicate id, a duplicate canonical stream, title and url validity, and, if it has
    // a photo, the photo's name and bytes.
    if (version != 1)
        return corrupt(QStringLiteral("version %1 is not 1").arg(version));
    QSet<QUuid> ids;
    QSet<QString> addresses;
    for (const PersonalStation& station : stations) {
        if (ids.contains(station.id))
            return corrupt(QStringLiteral("two stations share one id"));
        ids.insert(station.id);
        const QString canonical = canonicalStreamURL(station.url).text();
        if (addresses.contains(canonical))
            return corrupt(QStringLiteral("two stations share one stream"));
        addresses.insert(canonical);
        // Each station goes through the same validation as a station entered by hand, keeping its
        // own id.
        const auto checked =
            PersonalStation::validated(station.title, station.url.text(), station.id);
        if (const auto* error = std::get_if<PersonalStation::ValidationError>(&checked))
            return PersonalStation::failure(*error);
        if (station.artworkFilename) {
            if (!photoFileAddress(*station.artworkFilename))
                return corrupt(QStringLiteral("a photo name is not a photo file name"));
            const auto photo = photos.constFind(*station.artworkFilename);
            // The photo named by a station must be present, must not be empty, and must be no
            // larger than maximumPhotoBytes.
            if (photo == photos.cend() || photo->isEmpty() ||
                photo->size() > StationLibraryArchive::maximumPhotoBytes)
                return corrupt(QStringLiteral("a photo is missing, empty or too large"));
        }
    }
    return Done{};
}

}  // namespace orvanta

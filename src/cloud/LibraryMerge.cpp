/*
 * Merge rules for station lists. mergeThreeWay builds its result in a working map keyed by id: the
 * map starts from the remote list, then local deletions are removed and local stations laid over
 * it, and the surviving ids are then ordered. appendUnmatched folds one list into another by id or
 * canonical stream address. adoptIDs renames ids so that edits made against one list land on
 * another list's ids. None of them keeps state between calls.
 */
#include "cloud/LibraryMerge.h"

#include "stations/CatalogAddress.h"

#include <QHash>
#include <QSet>

namespace orvanta {

namespace {

const PersonalStation* findById(const QList<PersonalStation>& stations, const QUuid& id) {
    for (const PersonalStation& station : stations) {
        if (station.id == id)
            return &station;
    }
    return nullptr;
}

QList<QUuid> idsOf(const QList<PersonalStation>& stations) {
    QList<QUuid> ids;
    ids.reserve(stations.size());
    for (const PersonalStation& station : stations)
        ids.append(station.id);
    return ids;
}

// Example: base "a.jpg", local "a.jpg", remote "b.jpg" gives "b.jpg", because only the remote side
// changed it. Base "a.jpg" with no local photo gives none, because the local removal wins. No
// photo in base or local, with remote "c.jpg", gives "c.jpg".
std::optional<QString> mergedPhoto(const PersonalStation& base, const PersonalStation& local,
                                   const PersonalStation& remote) {
    if (local.artworkFilename) {
        if (base.artworkFilename && local.artworkFilename == base.artworkFilename)
            return remote.artworkFilename;
        return local.artworkFilename;
    }
    if (base.artworkFilename)
        return std::nullopt;  // removed here
    return remote.artworkFilename;
}

}  // namespace

QList<PersonalStation> appendUnmatched(const QList<PersonalStation>& base,
                                       const QList<PersonalStation>& extras) {
    // Base stations are kept as they are. Matching runs over the growing result, so an extra can
    // also match one added by an earlier extra.
    QList<PersonalStation> result = base;
    for (const PersonalStation& extra : extras) {
        const WebUrl canonical = canonicalStreamURL(extra.url);
        PersonalStation* match = nullptr;
        for (PersonalStation& station : result) {
            if (station.id == extra.id || canonicalStreamURL(station.url) == canonical) {
                match = &station;
                break;
            }
        }
        if (!match)
            result.append(extra);
        else if (!match->artworkFilename)
            match->artworkFilename = extra.artworkFilename;
    }
    return result;
}

QList<PersonalStation> mergeThreeWay(const QList<PersonalStation>& base,
                                     const QList<PersonalStation>& local,
                                     const QList<PersonalStation>& remote) {
    // Starting from remote lets stations that only remote has, and remote's edits, stand unless a
    // later step overrides them.
    QHash<QUuid, PersonalStation> working;
    for (const PersonalStation& station : remote)
        working.insert(station.id, station);

    QSet<QUuid> localIds;
    for (const PersonalStation& station : local)
        localIds.insert(station.id);
    // A station in base that is missing locally was deleted here, and it is dropped even if remote
    // edited it.
    for (const PersonalStation& station : base) {
        if (!localIds.contains(station.id))
            working.remove(station.id);
    }

    for (const PersonalStation& here : local) {
        const PersonalStation* before = findById(base, here.id);
        const PersonalStation* there = findById(remote, here.id);
        if (before && there) {
            PersonalStation merged = here;
            // For each field, a local change wins; otherwise the remote value is taken, whether it
            // changed or not.
            merged.title = here.title != before->title ? here.title : there->title;
            merged.url = here.url != before->url ? here.url : there->url;
            merged.artworkFilename = mergedPhoto(*before, here, *there);
            working.insert(here.id, merged);
        } else if (before) {
            continue;  // deleted there: the deletion wins over an edit here
        } else {
            // A station new here that meets a different remote station under the same id keeps the
            // remote copy; if the two are equal, or there is no remote station with that id, the
            // local copy goes in.
            const auto existing = working.constFind(here.id);
            if (existing == working.cend() || *existing == here)
                working.insert(here.id, here);
        }
    }

    QSet<QUuid> baseIds;
    for (const PersonalStation& station : base)
        baseIds.insert(station.id);
    QSet<QUuid> remoteIds;
    for (const PersonalStation& station : remote)
        remoteIds.insert(station.id);
    // Only ids that are in all three lists count, so additions and deletions never look like a
    // reorder.
    auto commonOrder = [&](const QList<PersonalStation>& stations) {
        QList<QUuid> ids;
        for (const PersonalStation& station : stations) {
            if (baseIds.contains(station.id) && localIds.contains(station.id) &&
                remoteIds.contains(station.id))
                ids.append(station.id);
        }
        return ids;
    };
    const bool reorderedHere = commonOrder(local) != commonOrder(base);
    const QList<QUuid> primary = idsOf(reorderedHere ? local : remote);
    const QList<QUuid> secondary = idsOf(reorderedHere ? remote : local);

    QList<QUuid> order;
    QSet<QUuid> placed;
    for (const QUuid& id : primary) {
        if (working.contains(id) && !placed.contains(id)) {
            order.append(id);
            placed.insert(id);
        }
    }
    // Each unplaced id from the secondary list goes before the next secondary id that is already
    // placed, or at the end. Example: primary yields [A, C] and secondary is [A, B, C]; B goes
    // before C, giving [A, B, C].
    for (qsizetype index = 0; index < secondary.size(); ++index) {
        const QUuid& id = secondary[index];
        if (!working.contains(id) || placed.contains(id))
            continue;
        qsizetype position = order.size();
        for (qsizetype next = index + 1; next < secondary.size(); ++next) {
            if (placed.contains(secondary[next])) {
                position = order.indexOf(secondary[next]);
                break;
            }
        }
        order.insert(position, id);
        placed.insert(id);
    }

    QList<PersonalStation> ordered;
    ordered.reserve(order.size());
    for (const QUuid& id : order)
        ordered.append(working.value(id));
    // An empty base collapses entries that share a canonical stream under different ids, keeping
    // the first in order.
    return appendUnmatched({}, ordered);
}

QList<PersonalStation> adoptIDs(const QList<PersonalStation>& stations,
                                const QList<PersonalStation>& reference,
                                const QList<PersonalStation>& target) {
    QList<PersonalStation> result;
    result.reserve(stations.size());
    for (const PersonalStation& station : stations) {
        PersonalStation adopted = station;
        // Ids unknown to reference, or with no target station on the same canonical stream, stay
        // unchanged.
        if (const PersonalStation* known = findById(reference, station.id)) {
            const WebUrl canonical = canonicalStreamURL(known->url);
            for (const PersonalStation& candidate : target) {
                if (canonicalStreamURL(candidate.url) == canonical) {
                    adopted.id = candidate.id;
                    break;
                }
            }
        }
        result.append(adopted);
    }
    return result;
}

}  // namespace orvanta

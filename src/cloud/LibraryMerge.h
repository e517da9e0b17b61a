#pragma once

#include "stations/PersonalStation.h"

#include <QList>

namespace orvanta {

// The merge rules of the station library. Pure functions over lists in the
// listener's order; "the same station" is the same id or the same canonical
// stream address.

// `base`, then each extra station that matches none already listed. A
// matching station without a photo takes the extra station's photo name.
QList<PersonalStation> appendUnmatched(const QList<PersonalStation>& base,
                                       const QList<PersonalStation>& extras);

// Three-way merge of the local and the remote list against the list both
// started from. Per field the side that changed it wins (the local side when
// both did); a deletion on either side wins over an edit on the other; a
// local reorder wins over a remote one, and stations only the other side
// has are put before the station that follows them there.
QList<PersonalStation> mergeThreeWay(const QList<PersonalStation>& base,
                                     const QList<PersonalStation>& local,
                                     const QList<PersonalStation>& remote);

// `stations` with each id replaced by the id under which `target` lists the
// same stream as `reference` does for that id, so that edits made against
// `reference` can be merged onto `target`.
QList<PersonalStation> adoptIDs(const QList<PersonalStation>& stations,
                                const QList<PersonalStation>& reference,
                                const QList<PersonalStation>& target);

}  // namespace orvanta

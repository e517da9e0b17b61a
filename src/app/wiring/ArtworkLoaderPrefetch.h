#pragma once

// The coordinator's cover prefetch through the image loader. Kept out of the
// playback library so that playback does not depend on artwork; the
// application puts the two together here.

#include "artwork/ArtworkLoader.h"
#include "platform/Cancellation.h"
#include "platform/Outcome.h"
#include "platform/Task.h"

#include <QUrl>

#include <functional>

namespace orvanta {

// Loads `address` through `loader` so that its caches hold the picture when
// a view asks for it; the picture itself is dropped here.
Task<Outcome<Done>> prefetchThrough(ArtworkLoader* loader, QUrl address, CancelToken token);

// The coordinator's `prefetchImage` option over `loader` (normally
// ArtworkLoader::shared()), which must outlive the coordinator.
std::function<Task<Outcome<Done>>(QUrl, CancelToken)> imagePrefetch(ArtworkLoader& loader);

}  // namespace orvanta

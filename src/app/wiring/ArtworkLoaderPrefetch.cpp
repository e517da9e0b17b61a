/*
 * Turns the artwork loader into the coordinator's prefetch callback. Each call loads the image and
 * reduces the result to Done or the loader's outcome.
 */
#include "app/wiring/ArtworkLoaderPrefetch.h"

namespace orvanta {

Task<Outcome<Done>> prefetchThrough(ArtworkLoader* loader, QUrl address, CancelToken token) {
    const Task<Outcome<QByteArray>> load = loader->loadImage(std::move(address), false, token);
    const Outcome<QByteArray> image = co_await load;
    // Any outcome that is not ok is passed on through propagate.
    if (!image.ok())
        co_return image.propagate<Done>();
    co_return Done{};
}

std::function<Task<Outcome<Done>>(QUrl, CancelToken)> imagePrefetch(ArtworkLoader& loader) {
    return [loader = &loader](QUrl address, CancelToken token) {
        return prefetchThrough(loader, std::move(address), std::move(token));
    };
}

}  // namespace orvanta

#pragma once

#include "nowplaying/TavrMetadata.h"
#include "playback/StationServing.h"

#include <memory>

namespace orvanta {

// The catalog client with the outside radio group's stations added: their
// now-playing ids ("website:...") go to that group's feed, everything else
// to the catalog client unchanged.
class ArtworkStationAPI final : public StationServing {
public:
    ArtworkStationAPI(std::unique_ptr<StationServing> base, TavrMetadata& feed)
        : base_(std::move(base)), feed_(feed) {}

    Task<Outcome<CatalogResult>> fetchCatalog(CancelToken token) override {
        return base_->fetchCatalog(std::move(token));
    }
    Task<Outcome<NowPlayingSnapshot>> nowPlaying(QString stationId, CancelToken token) override {
        if (stationId.startsWith(QStringLiteral("website:")))
            return feed_.nowPlaying(std::move(stationId), std::move(token));
        return base_->nowPlaying(std::move(stationId), std::move(token));
    }

private:
    std::unique_ptr<StationServing> base_;
    TavrMetadata& feed_;
};

}  // namespace orvanta

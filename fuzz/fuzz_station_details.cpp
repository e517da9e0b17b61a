// The station-details service's answer over arbitrary bytes: decoding never
// crashes, and a logo it yields is an HTTPS address.

#include "engine/StationInfoRules.h"
#include "platform/Deployment.h"

#include <cstdint>
#include <cstdlib>

using namespace orvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const WebUrl stream = *WebUrl::parse(
        QStringLiteral("https://%1/chill-sd").arg(Deployment::broadcasterStreamHost()));
    const Outcome<StationDetailsChannel> channel =
        decodeStationDetailsChannel(QByteArrayView(data, qsizetype(size)));
    if (!channel)
        return 0;
    const std::optional<WebUrl> logo = stationDetailsImage(*channel, stream);
    if (logo && !logo->text().startsWith(QLatin1StringView("https://")))
        std::abort();
    return 0;
}

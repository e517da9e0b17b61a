#pragma once

#include "app/model/RadioServices.h"
#include "platform/Clock.h"

namespace orvanta {

// The program's own services for the application model: the stream engine,
// the catalog client with its offline copy, an image loader with its HTTP
// cache, the personal photo folder, the system's network watch, the MPRIS
// session on the session bus and logind's sleep notice on the system bus.
RadioServices systemServices(Clock& clock = Clock::system());

// The station editor's check of an address: the stream check the player
// runs before it connects, over the shared HTTP session, its failures in the
// words the player uses for them.
RadioServices::StreamCheck streamCheck(Clock& clock = Clock::system());

// Genre and logo discovery for the personal stations' streams (the stream
// check, then the station-details service and the station's web site), over
// the shared HTTP session.
StationInfoDiscovery::Lookup stationInfoLookup(Clock& clock = Clock::system());

}  // namespace orvanta

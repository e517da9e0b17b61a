#pragma once

#include "app/model/RadioServices.h"
#include "platform/Clock.h"

namespace orvanta {

// The program's own services for the application model: the stream engine,
// the catalog client with its offline copy, an image loader with its HTTP
// cache, the personal photo folder, the system's network watch, the MPRIS
// session on the session bus and logind's sleep notice on the system bus.
RadioServices systemServices(Clock& clock = Clock::system());

}  // namespace orvanta

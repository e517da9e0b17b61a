#pragma once

namespace orvanta {

// Call first in main(), before any thread starts. glibc gives threads their
// own allocation arenas (up to eight per core) and keeps what they free;
// every reconnect starts new streaming threads, so over hours of play the
// program grew by megabytes with nothing in use. Two arenas are plenty for
// a player's few threads and keep its size flat.
void limitAllocationArenas();

// Gives pages that were freed back to the system; cheap enough after a
// pipeline or a stream has been torn down.
void returnFreedMemory();

}  // namespace orvanta

#pragma once

#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Failure.h"
#include "platform/HttpSession.h"
#include "platform/Outcome.h"
#include "platform/Task.h"
#include "stations/WebUrl.h"

#include <QString>

namespace orvanta {

// The stream a station's address stands for. Most stations publish a
// playlist file (PLS, M3U, XSPF) rather than the stream itself; the
// listener's address stays what they typed, and this is what plays.
struct ResolvedStream {
    WebUrl stream;
    // The stream was read from a playlist (so it differs from the address).
    bool fromPlaylist = false;

    friend bool operator==(const ResolvedStream&, const ResolvedStream&) = default;
};

// Refusals of a playlist itself, in the listener's words (the message). A
// playlist whose only entries are plain-HTTP addresses is refused like such
// an address typed in the editor (the validation domain).
namespace PlaylistFailure {
inline const QString domain = QStringLiteral("playlist");
enum Code : long { tooDeep = 1, tooLarge = 2, noStream = 3, unreadable = 4 };
Failure make(Code code);
}  // namespace PlaylistFailure

// Follows playlists to the first entry that answers as a stream over HTTPS:
// a playlist is told by its media type ("audio/x-scpls", "audio/x-mpegurl",
// "audio/mpegurl", "application/xspf+xml"), or by its extension when the
// server says only "text/plain" or "application/octet-stream"; its body is
// read up to 64 KiB; relative entries count from the playlist's final
// address; playlists nest at most three deep. An HLS playlist is a stream.
//
// Stateless: the resolver may be dropped while a resolution runs, but the
// session and the clock must outlive it. Used on the session's thread.
class PlaylistResolver {
public:
    explicit PlaylistResolver(HttpSession& session = HttpSession::shared(),
                              const Clock& clock = Clock::system())
        : session_(&session), clock_(&clock) {}

    static constexpr qint64 byteLimit = 65536;
    static constexpr int maximumDepth = 3;
    static constexpr double timeoutSeconds = 10.0;

    // What plays for a station's address: the address itself when the
    // stream check passes it as a stream (with the catalog programmes'
    // ".mp3" fallback, see StreamProbe::resolve), else the first playable
    // entry of the playlist it answers with. An address that is neither
    // fails as the stream check failed it.
    Task<Outcome<ResolvedStream>> streamFor(WebUrl address, CancelToken token = {}) const;

    // Only the playlist part: opens `address` and, when it answers with a
    // playlist, follows its entries; an answer that is a stream is the
    // result as it is.
    Task<Outcome<ResolvedStream>> resolve(WebUrl address, CancelToken token = {}) const;

private:
    static Task<Outcome<ResolvedStream>> streamForWith(HttpSession* session, const Clock* clock,
                                                       WebUrl address, CancelToken token);
    static Task<Outcome<ResolvedStream>> resolveWith(HttpSession* session, const Clock* clock,
                                                     WebUrl address, int depth, CancelToken token);

    HttpSession* session_;
    const Clock* clock_;
};

}  // namespace orvanta

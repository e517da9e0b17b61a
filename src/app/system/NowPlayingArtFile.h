#pragma once

#include "app/system/MediaSession.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace orvanta {

// The picture on air as a JPEG file, because desktop widgets take artwork
// only as a URL. Each picture gets a file name of its own: widgets keep what
// they loaded from a URL, so a new picture under the old name would not show.
// Only the current file is kept; the folder may hold other files, which are
// left alone.
class NowPlayingArtFile {
public:
    explicit NowPlayingArtFile(QString folder);
    ~NowPlayingArtFile();
    NowPlayingArtFile(const NowPlayingArtFile&) = delete;
    NowPlayingArtFile& operator=(const NowPlayingArtFile&) = delete;

    // Removes the picture files an earlier run left behind. Only the instance
    // that owns the player's bus name may do this: the files of a running
    // one are in use.
    void removeLeftovers();

    // Makes the file show `artwork` and returns its file:// URL: empty when
    // there is no picture or it could not be written. A picture with the key
    // of the current one is taken as the same and not written again.
    QUrl show(const std::optional<MediaSession::Artwork>& artwork);

private:
    void removeCurrent();

    QString folder_;
    std::optional<QString> key_;
    QString path_;
    QUrl url_;
};

}  // namespace orvanta

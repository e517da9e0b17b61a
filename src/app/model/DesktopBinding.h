#pragma once

#include "app/system/MediaSession.h"

#include <QObject>

#include <memory>

namespace orvanta {

class RadioModel;

// Joins the desktop's media session to the application model: the
// session's commands become the model's actions on a later turn of the
// event loop (the desktop gets its answer at once and never waits for
// playback), and the model's state becomes the session's now-playing record.
class DesktopBinding final : public QObject {
    Q_OBJECT

public:
    // `model` owns the binding and outlives it.
    DesktopBinding(RadioModel& model, std::unique_ptr<MediaSession> session);
    ~DesktopBinding() override;

    MediaSession* session() const { return session_.get(); }

    // Tells the session what is on air now. Nothing is told before the
    // listener first plays; with no station selected the player is stopped.
    void update();

private:
    RadioModel& model_;
    std::unique_ptr<MediaSession> session_;
};

}  // namespace orvanta

#pragma once

// The application model over stand-ins: the coordinator's fake engine,
// catalog client and network watch, a manual clock, a memory preference
// store, a fake image source and a fake desktop session.

#include "CoordinatorHarness.h"
#include "FakeImages.h"
#include "app/model/RadioModel.h"
#include "app/system/MediaSession.h"

#include <QCoreApplication>

namespace orvanta::test {

// Records what the model tells the desktop; the test sends commands with
// the base class's signals.
class FakeMediaSession final : public MediaSession {
public:
    void publish(const Record& record) override {
        records.append(record);
        if (record.artwork && record.artwork->key != lastArtworkKey) {
            lastArtworkKey = record.artwork->key;
            ++artworkChanges;
        }
    }
    void setStatus(Status value) override { status = value; }
    void setCanStep(bool value) override { canStep = value; }
    void setVolume(double value) override { volume = value; }

    QList<Record> records;
    Status status = Status::stopped;
    std::optional<bool> canStep;
    double volume = -1;
    QString lastArtworkKey;
    int artworkChanges = 0;
};

class FakeSleepWatch final : public SleepWatch {
public:
    void sleep() { emit willSleep(); }
    void wake() { emit didWake(); }
};

class FakeSongNotifier final : public SongNotifier {
public:
    void show(const Song& song) override { songs.append(song); }
    QList<Song> songs;
};

struct ModelHarness {
    TemporaryHome home;
    ManualClock clock;
    MemoryPreferenceStore preferences;
    FakeImages images;
    // The station editor's photo preparation and stream check; none unless
    // a test sets them.
    RadioServices::PhotoPreparation preparePhoto;
    RadioServices::StreamCheck checkStream;
    RadioServices::StreamCheck lookUpStream;
    // The coordinator's hooks; none unless a test sets them.
    PlaybackCoordinator::Options coordinatorOptions;
    // The cloud library; none unless a test sets it.
    PlaybackCoordinator::LibraryMaker makeLibrary;
    // The station directory the editor searches; none unless a test sets it.
    std::shared_ptr<DirectoryClient> directory;
    // Made with the model; owned by it.
    FakePlaybackEngine* engine = nullptr;
    FakeStationServing* api = nullptr;
    FakeNetworkWatch* network = nullptr;
    FakeMediaSession* session = nullptr;
    FakeSleepWatch* sleepWatch = nullptr;
    FakeSongNotifier* notifier = nullptr;
    // Where the recently played list is kept; empty unless a test sets it.
    QString recentTracksFile;
    std::unique_ptr<RadioModel> model;

    // Personal stations as if an earlier run had stored them.
    void storePersonal(const QList<PersonalStation>& stations) {
        preferences.setData(personalStationsPreferenceKey, PersonalStation::encodeList(stations));
    }
    // A later start: the first-start stations were added before.
    void markSeeded() { preferences.setBoolean(RadioModel::seededKey, true); }

    // Stand-ins for everything the model is built over; the fakes stay
    // reachable through the members above.
    RadioServices services() {
        RadioServices services;
        services.clock = &clock;
        auto fakeEngine = std::make_unique<FakePlaybackEngine>();
        engine = fakeEngine.get();
        services.engine = std::move(fakeEngine);
        auto fakeApi = std::make_unique<FakeStationServing>();
        api = fakeApi.get();
        services.catalog = std::move(fakeApi);
        services.photos = std::make_unique<PersonalArtworkPhotoStore>();
        services.loadImage = images.source();
        services.preparePhoto = preparePhoto;
        services.checkStream = checkStream;
        services.lookUpStream = lookUpStream;
        services.coordinatorOptions = coordinatorOptions;
        services.makeLibrary = makeLibrary;
        services.directory = directory;
        services.makeNetworkWatch = [this] {
            auto watch = std::make_unique<FakeNetworkWatch>(true);
            network = watch.get();
            return watch;
        };
        services.makeMediaSession = [this] {
            auto fake = std::make_unique<FakeMediaSession>();
            session = fake.get();
            return fake;
        };
        services.makeSleepWatch = [this] {
            auto fake = std::make_unique<FakeSleepWatch>();
            sleepWatch = fake.get();
            return fake;
        };
        services.makeSongNotifier = [this] {
            auto fake = std::make_unique<FakeSongNotifier>();
            notifier = fake.get();
            return fake;
        };
        services.recentTracksFile = recentTracksFile;
        return services;
    }

    RadioModel& make(bool integration = true) {
        model.reset();
        model = std::make_unique<RadioModel>(preferences, services(), integration);
        return *model;
    }

    RadioModel& m() { return *model; }
    PlaybackCoordinator& c() { return *model->playback(); }

    // Runs what the model queued for a later turn of the event loop.
    static void settle() { QCoreApplication::processEvents(); }
};

}  // namespace orvanta::test

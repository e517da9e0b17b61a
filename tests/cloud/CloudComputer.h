#pragma once

#include "Await.h"
#include "artwork/PersonalArtwork.h"
#include "cloud/CloudStationLibrary.h"
#include "cloud/WebDavRecordStore.h"
#include "platform/HttpSession.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace orvanta::test {

// The personal-station list as the coordinator keeps it, in memory.
class MemoryStationList final : public StationListHost {
public:
    QList<PersonalStation> personalStations() const override { return stations; }
    void applyLibraryStations(const QList<PersonalStation>& list) override {
        stations = list;
        ++applied;
    }
    QList<PersonalStation> stations;
    int applied = 0;
};

// A record store that hands every call on, with a hook run before a save
// goes out (an edit made while the pass waits) and a way to spoil the
// change tag a save sends (another computer always faster).
class HookedStore final : public LibraryRecordStore {
public:
    explicit HookedStore(std::shared_ptr<LibraryRecordStore> inner) : inner_(std::move(inner)) {}
    QString account() const override { return inner_->account(); }
    Task<Outcome<Done>> prepare(CancelToken token) override { return inner_->prepare(token); }
    Task<Outcome<QString>> fetchTag(CancelToken token) override { return inner_->fetchTag(token); }
    Task<Outcome<LibraryRecord>> fetchRecord(CancelToken token) override {
        return inner_->fetchRecord(token);
    }
    Task<Outcome<std::optional<QString>>> save(QByteArray archive,
                                               std::optional<QString> expectedTag,
                                               CancelToken token) override {
        ++saves;
        if (beforeSave)
            std::exchange(beforeSave, {})();
        if (staleTags && expectedTag)
            expectedTag = QStringLiteral("\"stale\"");
        return inner_->save(std::move(archive), std::move(expectedTag), token);
    }
    std::function<void()> beforeSave;
    bool staleTags = false;
    int saves = 0;

private:
    std::shared_ptr<LibraryRecordStore> inner_;
};

// One of the listener's computers: its own preferences, photo folder and
// station list, and a cloud library syncing through the given folder.
class CloudComputer {
public:
    CloudComputer(Clock& clock, WebDavAccount account)
        : session(clock), library(list, preferences, clock, [this](const QString& name) {
              return photoUrl(name);
          }) {
        QDir().mkpath(photoFolder());
        useAccount(std::move(account));
    }

    void useAccount(WebDavAccount account) {
        store = std::make_shared<HookedStore>(
            std::make_shared<WebDavRecordStore>(session, std::move(account)));
        library.setStore(store);
    }

    Outcome<Done> sync() { return waitForOutcome(library.sync()); }

    QString photoFolder() const { return dir.filePath(QStringLiteral("photos")); }
    std::optional<QUrl> photoUrl(const QString& name) const {
        if (!PersonalArtwork::isPhotoName(name))
            return std::nullopt;
        return QUrl::fromLocalFile(photoFolder() + QLatin1Char('/') + name);
    }
    std::optional<qint64> errorCode() const {
        return preferences.integer(lastCloudErrorCodePreferenceKey);
    }

    QTemporaryDir dir;
    MemoryPreferenceStore preferences;
    MemoryStationList list;
    HttpSession session;
    std::shared_ptr<HookedStore> store;
    CloudStationLibrary library;
};

}  // namespace orvanta::test

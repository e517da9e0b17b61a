#include "platform/NetworkWatch.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/NetworkPath.h"

#include <QNetworkInformation>
#include <QObject>

namespace orvanta {

namespace {

// While the system's backend says "disconnected", the interfaces are looked
// at again this often: an interface the backend does not manage coming up or
// going down sends no signal of its own.
constexpr double interfaceRecheckSeconds = 5.0;

class SystemNetworkWatch final : public NetworkWatch {
public:
    SystemNetworkWatch()
        : recheck_(Clock::system(), interfaceRecheckSeconds, [this] { update(); }) {
        if (!QNetworkInformation::loadBackendByFeatures(
                QNetworkInformation::Feature::Reachability)) {
            qCInfo(lcNetwork) << "No reachability backend; the network counts as reachable";
            return;
        }
        information_ = QNetworkInformation::instance();
        QObject::connect(information_, &QNetworkInformation::reachabilityChanged, &context_,
                         [this] { update(); });
        update();
    }

    bool isReachable() const override { return reachable_; }
    void setOnChange(ChangeHandler handler) override { onChange_ = std::move(handler); }

private:
    void update() {
        const QNetworkInformation::Reachability reachability = information_->reachability();
        const bool disconnected = reachability == QNetworkInformation::Reachability::Disconnected;
        const bool reachable = isPathSatisfied(
            reachability, disconnected ? currentInterfaces() : QList<InterfaceState>());
        if (disconnected && !recheck_.isActive())
            recheck_.start();
        else if (!disconnected)
            recheck_.stop();
        if (reachable == reachable_)
            return;
        reachable_ = reachable;
        qCInfo(lcNetwork, "network %s", reachable ? "usable" : "not usable");
        if (onChange_)
            onChange_(reachable);
    }

    QNetworkInformation* information_ = nullptr;
    bool reachable_ = true;
    ChangeHandler onChange_;
    RepeatingTimer recheck_;
    QObject context_;  // ends the connection with this object
};

}  // namespace

std::unique_ptr<NetworkWatch> makeSystemNetworkWatch() {
    return std::make_unique<SystemNetworkWatch>();
}

}  // namespace orvanta

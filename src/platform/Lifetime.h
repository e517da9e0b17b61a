#pragma once

#include "platform/Cancellation.h"

#include <memory>
#include <utility>

namespace orvanta {

// The life of an object that starts coroutines and callbacks which may
// outlive it. The owner keeps one as a member and ends it first thing in its
// destructor; everything tied to it then stops on its own:
//
//   - a coroutine that has run `co_await tieTo(lifetime_)` is not resumed
//     after the end: its frame is destroyed and its task completes as
//     cancelled (see Task.h);
//   - `lifetime_.guard(f)` and `task.then(lifetime_, f)` skip `f`;
//   - work started with `lifetime_.token()` (or a source linked to it) is
//     cancelled.
//
// The end is marked before the token is cancelled, because cancelled work
// resumes at once and must already find the owner gone.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    ~Lifetime() { end(); }

    void end() {
        if (!alive_)
            return;
        alive_.reset();
        cancel_.cancel();
    }
    bool isEnded() const { return !alive_; }

    // Cancelled when the lifetime ends.
    CancelToken token() const { return cancel_.token(); }

    // A weak view of the lifetime for those that outlive it.
    class Watch {
    public:
        Watch() = default;
        bool isAlive() const { return !flag_.expired(); }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<const bool> flag) : flag_(std::move(flag)) {}
        std::weak_ptr<const bool> flag_;
    };
    Watch watch() const { return Watch(alive_); }

    // `callable` wrapped so that it is called only while the lifetime lasts.
    template <typename F>
    auto guard(F callable) const {
        return [watch = watch(), callable = std::move(callable)](auto&&... arguments) mutable {
            if (watch.isAlive())
                callable(std::forward<decltype(arguments)>(arguments)...);
        };
    }

private:
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    CancelSource cancel_;
};

// What `co_await tieTo(lifetime)` hands to the coroutine's promise.
struct LifetimeTie {
    Lifetime::Watch watch;
};

inline LifetimeTie tieTo(const Lifetime& lifetime) { return LifetimeTie{lifetime.watch()}; }

}  // namespace orvanta

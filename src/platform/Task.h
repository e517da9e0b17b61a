#pragma once

#include "platform/Lifetime.h"
#include "platform/Outcome.h"

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvanta {

template <typename T>
class Task;

namespace detail {

template <typename T>
struct TaskState {
    std::optional<T> result;
    std::vector<std::coroutine_handle<>> waiters;
    std::vector<std::function<void(const T&)>> callbacks;
    // Waiters and callbacks run where the task completes; they expect the
    // thread that made the task, so completing anywhere else is a fault.
    std::thread::id thread = std::this_thread::get_id();

    bool complete(T value) {
        if (Q_UNLIKELY(std::this_thread::get_id() != thread))
            qFatal("A task was completed on another thread than the one that made it");
        if (result)
            return false;
        result.emplace(std::move(value));
        auto pendingWaiters = std::move(waiters);
        auto pendingCallbacks = std::move(callbacks);
        for (auto& callback : pendingCallbacks)
            callback(*result);
        for (auto waiter : pendingWaiters)
            waiter.resume();
        return true;
    }
};

template <typename T>
struct IsTask : std::false_type {};
template <typename T>
struct IsTask<Task<T>> : std::true_type {};

}  // namespace detail

// Results that a coroutine can end with when its owner is gone: an Outcome
// ends Cancelled; a bare Done only reports that the work is over.
template <typename T>
concept EndsWhenCancelled = std::constructible_from<T, Cancelled> || std::same_as<T, Done>;

template <EndsWhenCancelled T>
T cancelledResult() {
    if constexpr (std::same_as<T, Done>)
        return Done{};
    else
        return T(Cancelled{});
}

// A coroutine that starts at once on the calling thread and runs until its
// first suspension. Its result is delivered to every awaiting coroutine and
// every `then` callback, on the thread that completes it.
//
// Dropping a Task does not stop the coroutine: operations are stopped through
// their CancelToken, which makes them finish with the Cancelled outcome.
//
// A coroutine that runs `co_await tieTo(lifetime)` is tied to the owner of
// that lifetime (Lifetime.h): from then on it resumes after awaiting a task
// only while the owner lives. Once the owner is gone the coroutine does not
// continue: its frame is destroyed and its task completes as cancelled, so no
// code after an await ever runs on a destroyed owner.
template <typename T>
class Task {
public:
    struct promise_type {
        std::shared_ptr<detail::TaskState<T>> state = std::make_shared<detail::TaskState<T>>();
        std::optional<T> value;
        std::optional<Lifetime::Watch> owner;

        bool ownerIsGone() const { return owner && !owner->isAlive(); }

        Task get_return_object() { return Task(state); }
        std::suspend_never initial_suspend() noexcept { return {}; }

        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> handle) noexcept {
                // The coroutine's locals are gone by now; free the frame first,
                // then wake whoever waits, so that they may drop everything.
                auto taskState = std::move(handle.promise().state);
                T result = std::move(*handle.promise().value);
                handle.destroy();
                taskState->complete(std::move(result));
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }

        template <typename U>
        void return_value(U&& result) {
            value.emplace(std::forward<U>(result));
        }
        void unhandled_exception() noexcept { std::terminate(); }

        auto await_transform(LifetimeTie tie) {
            static_assert(EndsWhenCancelled<T>,
                          "a tied coroutine must be able to end as cancelled");
            owner = std::move(tie.watch);
            return std::suspend_never{};
        }

        template <typename U>
        auto await_transform(Task<U> task) {
            return TaskAwaiter<U>{std::move(task.state_), this};
        }

        // Other awaitables are awaited as they are.
        template <typename Awaitable>
        requires(!detail::IsTask<std::remove_cvref_t<Awaitable>>::value) Awaitable &&
            await_transform(Awaitable&& awaitable) {
            return std::forward<Awaitable>(awaitable);
        }
    };

    // Awaits a task from inside a Task coroutine, honouring its tie.
    template <typename U>
    struct TaskAwaiter {
        std::shared_ptr<detail::TaskState<U>> awaited;
        promise_type* promise;

        bool await_ready() const noexcept {
            return awaited->result.has_value() && !promise->ownerIsGone();
        }
        bool await_suspend(std::coroutine_handle<promise_type> handle) {
            if (!promise->owner) {
                awaited->waiters.push_back(handle);
                return true;
            }
            if (awaited->result) {
                // Done already, but the owner went while the coroutine ran.
                endAsCancelled(handle);
                return true;
            }
            awaited->callbacks.push_back([handle](const U&) {
                if (handle.promise().ownerIsGone())
                    endAsCancelled(handle);
                else
                    handle.resume();
            });
            return true;
        }
        U await_resume() const { return *awaited->result; }
    };

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

    // Destroys the frame of a tied coroutine whose owner is gone and
    // completes its task as cancelled.
    static void endAsCancelled(std::coroutine_handle<promise_type> handle) {
        if constexpr (EndsWhenCancelled<T>) {
            auto taskState = std::move(handle.promise().state);
            handle.destroy();
            taskState->complete(cancelledResult<T>());
        }
    }

    bool isValid() const { return state_ != nullptr; }
    bool isDone() const { return state_ && state_->result.has_value(); }
    const T& result() const { return *state_->result; }

    // Calls `callback` with the result on completion (at once when done),
    // unless `context` has been destroyed by then.
    template <typename F>
    void then(QObject* context, F&& callback) const {
        QPointer<QObject> guard(context);
        auto call = [guard, context, callback = std::forward<F>(callback)](const T& value) mutable {
            if (context && !guard)
                return;
            callback(value);
        };
        if (state_->result) {
            call(*state_->result);
        } else {
            state_->callbacks.push_back(std::move(call));
        }
    }

    // Calls `callback` with the result on completion (at once when done),
    // unless `owner` has ended by then.
    template <typename F>
    void then(const Lifetime& owner, F&& callback) const {
        auto call = owner.guard(std::forward<F>(callback));
        if (state_->result) {
            call(*state_->result);
        } else {
            state_->callbacks.push_back(std::move(call));
        }
    }

    auto operator co_await() const noexcept {
        struct Awaiter {
            std::shared_ptr<detail::TaskState<T>> state;
            bool await_ready() const noexcept { return state->result.has_value(); }
            void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
            T await_resume() const { return *state->result; }
        };
        return Awaiter{state_};
    }

private:
    template <typename>
    friend class Task;
    std::shared_ptr<detail::TaskState<T>> state_;
};

// The completing side of a Task that is not a coroutine: a leaf operation
// (a timer, a network reply) creates one and completes it from a callback.
// Only the first completion counts.
template <typename T>
class Completion {
public:
    Completion() : state_(std::make_shared<detail::TaskState<T>>()) {}

    Task<T> task() const { return Task<T>(state_); }
    bool complete(T value) const { return state_->complete(std::move(value)); }
    bool isDone() const { return state_->result.has_value(); }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

// Runs `body` (a coroutine returning Task) and forgets the task; for entry
// points that have nobody to report to.
template <typename T>
void detach(Task<T>) {}

}  // namespace orvanta

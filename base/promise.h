#pragma once
// Promises: the result handles of asynchronous work.
//
// A promise is settled at most once, always on the framework UI thread; a
// resolve or reject from another thread only posts the settlement there.
// Every callback runs later on the UI thread through its run loop, never
// inside the call that settled the promise or registered the callback.
// Failures travel as exception pointers.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/run_loop.h"

namespace qv::async {

namespace promise_internal {
struct Unit {};
template <class T> using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;
template <class T> struct ResolveOf { using type = std::function<void(T)>; };
template <> struct ResolveOf<void> { using type = std::function<void()>; };
template <class T, class F> struct ThenResult { using type = std::invoke_result_t<F&, const T&>; };
template <class F> struct ThenResult<void, F> { using type = std::invoke_result_t<F&>; };
} // namespace promise_internal

template <class T> class Promise;

template <class T> class PromiseState : public std::enable_shared_from_this<PromiseState<T>> {
public:
    using Value = promise_internal::Stored<T>;
    using Success = std::function<void(const Value&)>;
    using Failure = std::function<void(std::exception_ptr)>;

    enum : int32_t { kPending = 0, kResolved = 1, kRejected = 2 };

    static std::shared_ptr<PromiseState> create() { return std::make_shared<PromiseState>(); }

    void resolve(Value value) {
        if (!onUIThread()) {
            auto self = this->shared_from_this();
            postToUIThread([self, value = std::move(value)]() { self->resolve(value); });
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ != kPending) return;
        value_.emplace(std::move(value));
        state_ = kResolved;
        RunLoop& loop = RunLoop::current();
        for (Success& success : successes_) {
            loop.post([success = std::move(success), value = *value_]() { success(value); });
        }
        successes_.clear();
        failures_.clear();
    }

    void reject(std::exception_ptr exception) {
        if (!onUIThread()) {
            auto self = this->shared_from_this();
            postToUIThread([self, exception]() { self->reject(exception); });
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ != kPending) return;
        exception_ = exception;
        state_ = kRejected;
        RunLoop& loop = RunLoop::current();
        for (Failure& failure : failures_) loop.postRejection(std::move(failure), exception_);
        successes_.clear();
        failures_.clear();
    }

    void addCallbacks(Success success, Failure failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        switch (state_) {
        case kPending:
            if (success) successes_.push_back(std::move(success));
            if (failure) failures_.push_back(std::move(failure));
            break;
        case kResolved:
            if (success) {
                RunLoop::current().post(
                    [success = std::move(success), value = *value_]() { success(value); });
            }
            break;
        default:
            if (failure) RunLoop::current().postRejection(std::move(failure), exception_);
            break;
        }
    }

    int32_t state() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return state_;
    }

private:
    mutable std::mutex mutex_;
    int32_t state_ = kPending;
    std::optional<Value> value_;
    std::exception_ptr exception_;
    std::vector<Success> successes_;
    std::vector<Failure> failures_;
};

template <class T> class Promise {
public:
    using State = PromiseState<T>;
    using Value = typename State::Value;
    using Resolve = typename promise_internal::ResolveOf<T>::type;
    using Reject = std::function<void(std::exception_ptr)>;
    using Executor = std::function<void(Resolve, Reject)>;

    // Calls the executor at once with the resolve and reject callables of a
    // new pending state. An empty or throwing executor rejects the promise.
    explicit Promise(Executor executor) : state_(State::create()) {
        std::shared_ptr<State> state = state_;
        Resolve resolve;
        if constexpr (std::is_void_v<T>) {
            resolve = [state]() { state->resolve(Value{}); };
        } else {
            resolve = [state](T value) { state->resolve(std::move(value)); };
        }
        Reject reject = [state](std::exception_ptr e) { state->reject(std::move(e)); };
        if (!executor) {
            state_->reject(std::make_exception_ptr(std::bad_function_call()));
            return;
        }
        try {
            executor(std::move(resolve), std::move(reject));
        } catch (...) {
            state_->reject(std::current_exception());
        }
    }

    // A promise that takes the outcome of an existing state.
    static Promise following(const std::shared_ptr<State>& source) {
        return Promise([source](Resolve resolve, Reject reject) {
            typename State::Success success;
            if constexpr (std::is_void_v<T>) {
                success = [resolve](const Value&) { resolve(); };
            } else {
                success = [resolve](const Value& v) { resolve(v); };
            }
            source->addCallbacks(std::move(success), [reject](std::exception_ptr e) { reject(e); });
        });
    }

    // Runs f with the value once resolved; the returned promise takes f's
    // result, or f's exception, or this promise's rejection.
    template <class F> auto then(F f) {
        using R = typename promise_internal::ThenResult<T, F>::type;
        auto fn = std::make_shared<F>(std::move(f));
        std::shared_ptr<State> state = state_;
        return Promise<R>([state, fn](typename Promise<R>::Resolve resolve2, Reject reject2) {
            state->addCallbacks(
                [fn, resolve2, reject2](const Value& value) {
                    try {
                        if constexpr (std::is_void_v<T>) {
                            (void)value;
                            if constexpr (std::is_void_v<R>) {
                                (*fn)();
                                resolve2();
                            } else {
                                resolve2((*fn)());
                            }
                        } else if constexpr (std::is_void_v<R>) {
                            (*fn)(value);
                            resolve2();
                        } else {
                            resolve2((*fn)(value));
                        }
                    } catch (...) {
                        reject2(std::current_exception());
                    }
                },
                [reject2](std::exception_ptr e) { reject2(e); });
        });
    }

    // Runs handler with a rejection; the returned promise resolves when this
    // one resolves or the handler returns, and is rejected when it throws.
    template <class F> Promise<void> catchError(F handler) {
        auto fn = std::make_shared<F>(std::move(handler));
        std::shared_ptr<State> state = state_;
        return Promise<void>([state, fn](Promise<void>::Resolve resolve2, Reject reject2) {
            state->addCallbacks([resolve2](const Value&) { resolve2(); },
                                [fn, resolve2, reject2](std::exception_ptr e) {
                                    try {
                                        (*fn)(e);
                                        resolve2();
                                    } catch (...) {
                                        reject2(std::current_exception());
                                    }
                                });
        });
    }

    const std::shared_ptr<State>& state() const { return state_; }
    bool isPending() const { return state_->state() == State::kPending; }
    bool isResolved() const { return state_->state() == State::kResolved; }
    bool isRejected() const { return state_->state() == State::kRejected; }

private:
    std::shared_ptr<State> state_;
};

} // namespace qv::async

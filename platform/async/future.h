#pragma once
// Future<T> / Promise<T>: a result that arrives later, a value or an error.
//
// - Continuations always run on the loop (as microtasks), never inline.
// - A Future may have several continuations; each sees the same result.
// - Future<T> is awaitable and is a coroutine return type. Coroutines start
//   eagerly and run until their first co_await. Take coroutine parameters by
//   value. Do not hold a CallContext::Scope across a co_await.
// - A failed future that nobody observed is reported when it is released.
// - Promises are completed on the loop's thread only; other threads answer
//   through EventLoop::postFromThread.
#include <atomic>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/async/call_context.h"
#include "platform/async/event_loop.h"
#include "platform/async/task.h"

namespace platform {

template <class T>
class Future;
template <class T>
class Promise;

namespace detail {

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// What every future's state has whatever its value type: the error, the
// waiting continuations and their scheduling. Kept out of the template so a
// unit instantiates and optimises only the value's part of each Future<T>
// it uses (the whole state had been most of a unit's template work).
struct FutureStateBase : std::enable_shared_from_this<FutureStateBase> {
    using Callback = UniqueFunction<void(FutureStateBase&)>;

    explicit FutureStateBase(EventLoop* l) : loop(l) {}
    FutureStateBase(const FutureStateBase&) = delete;
    FutureStateBase& operator=(const FutureStateBase&) = delete;
    ~FutureStateBase();

    bool ready() const { return hasValue || error != nullptr; }

    // Records how the state was completed (a value, or the error `e`) and
    // schedules the continuations waiting for it.
    void settle(bool valueSet, std::exception_ptr e);

    // The continuation runs under the call context of whoever registered it,
    // not of whatever completed the future (a worker's or a transfer's answer).
    void addCallback(Callback cb);

    // Nobody but the one continuation can read the value any more: no Future
    // refers to this state and no other continuation was ever added.
    bool soleReader() const { return handles.load(std::memory_order_acquire) == 0 && callbacksAdded == 1; }

    struct Waiter {
        Callback cb;
        CallContext context;
    };
    void schedule(Waiter w);

    EventLoop* loop;
    std::exception_ptr error;
    // Nearly every future has one continuation: it is held in place, and
    // only later ones take a list.
    std::optional<Waiter> firstCallback;
    std::vector<Waiter> callbacks;
    bool hasValue = false;
    bool observed = false;
    // Future objects that refer to this state (they may be copied off the loop).
    std::atomic<int> handles{0};
    int callbacksAdded = 0;
};

template <class T>
struct FutureState final : FutureStateBase {
    explicit FutureState(EventLoop* l) : FutureStateBase(l) {}

    // The state a continuation was registered on.
    static FutureState& of(FutureStateBase& base) { return static_cast<FutureState&>(base); }
    std::shared_ptr<FutureState> shared() { return std::static_pointer_cast<FutureState>(shared_from_this()); }

    bool complete(std::optional<Stored<T>> v, std::exception_ptr e) {
        if (ready()) return false;
        if (!e) value = std::move(v);
        // A failure has no value, whatever was being put together.
        settle(!e && value.has_value(), std::move(e));
        return true;
    }
    // A value built in place: an answer as large as a response is moved once.
    template <class... A>
    bool completeWith(A&&... args) {
        if (ready()) return false;
        value.emplace(std::forward<A>(args)...);
        settle(true, nullptr);
        return true;
    }

    // A value filled in where it is kept: an answer made of parts is put
    // together once rather than built aside and moved in.
    template <class F>
    bool completeFilled(F&& fill) {
        if (ready()) return false;
        try {
            fill(value.emplace());
        } catch (...) {
            value.reset();
            throw;
        }
        settle(true, nullptr);
        return true;
    }

    // Completes with the value put together in `value` by its producer.
    bool completeHeld() {
        if (ready()) return false;
        if (!value) {
            settle(false, std::make_exception_ptr(std::logic_error("no value was put together")));
            return true;
        }
        settle(true, nullptr);
        return true;
    }

    // Rethrows the error, or hands out the value: moved when it cannot be
    // copied or when the taker is its only reader (a photo's megabytes are
    // not copied on the loop for an awaiter nobody else watches).
    Stored<T> take(bool soleReader = false) {
        observed = true;
        if (error) std::rethrow_exception(error);
        if constexpr (std::is_copy_constructible_v<Stored<T>>) {
            if (!soleReader) return *value;
        }
        return std::move(*value);
    }

    std::optional<Stored<T>> value;
};

// Owns a suspended coroutine until it is resumed; destroys it otherwise, so
// work whose answer never comes unwinds instead of leaking.
class HandleOwner {
public:
    explicit HandleOwner(std::coroutine_handle<> h) : h_(h) {}
    HandleOwner(HandleOwner&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    HandleOwner& operator=(HandleOwner&&) = delete;
    ~HandleOwner() {
        if (h_) h_.destroy();
    }
    void resume() { std::exchange(h_, {}).resume(); }

private:
    std::coroutine_handle<> h_;
};

// The suspending half of awaiting a future's state. The frame must not own
// the awaited state while suspended: the producer owns it, and through it
// the frame, which resumes with the state in `held`.
template <class T>
struct StateAwaiter {
    std::shared_ptr<FutureState<T>> s;
    std::shared_ptr<FutureState<T>> held;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        auto state = std::move(s);
        state->addCallback([this, owner = HandleOwner(h)](FutureStateBase& st) mutable {
            held = FutureState<T>::of(st).shared();
            owner.resume();
        });
    }
};

template <class T>
struct IsFuture : std::false_type {};
template <class T>
struct IsFuture<Future<T>> : std::true_type {
    using Inner = T;
};

template <class T>
struct Unwrap {
    using type = T;
};
template <class T>
struct Unwrap<Future<T>> {
    using type = T;
};

template <class T>
struct PromiseTypeBase;

template <class T, class F>
struct ThenResult {
    using type = std::invoke_result_t<F, const T&>;
};
template <class F>
struct ThenResult<void, F> {
    using type = std::invoke_result_t<F>;
};

}  // namespace detail

template <class T>
class Promise {
public:
    using Stored = detail::Stored<T>;

    Promise() : state_(std::make_shared<detail::FutureState<T>>(&EventLoop::current())) {}
    explicit Promise(EventLoop& loop) : state_(std::make_shared<detail::FutureState<T>>(&loop)) {}

    Future<T> future() const { return Future<T>(state_); }

    // Each returns true when this call completed the future; false when it
    // was already complete.
    // The value is taken as a T, so `std::nullopt` for an optional result
    // is an empty result, not "no value at all" (which never completed).
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    bool setValue(std::type_identity_t<U> value) {
        return state_->completeWith(std::move(value));
    }
    // The value built in place from `args`: a moved answer is moved once.
    template <class... A>
    bool emplaceValue(A&&... args) {
        return state_->completeWith(std::forward<A>(args)...);
    }
    // The value default-made in place, then filled by `fill(value)`.
    template <class F>
    bool fillValue(F&& fill) {
        return state_->completeFilled(std::forward<F>(fill));
    }
    // Where a value is put together in place over several steps, for one
    // producer to fill and complete with completeHeld(): an answer that goes
    // through a chain of steps is never moved into the future. Nobody sees
    // what it holds before then (the future is not ready, nor has a value);
    // a failure completes as ever and what it held goes with the state.
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    std::optional<U>& heldValue() const {
        return state_->value;
    }
    bool completeHeld() { return state_->completeHeld(); }
    template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
    bool setValue() {
        return state_->completeWith(std::monostate{});
    }
    bool setError(std::exception_ptr error) { return state_->complete(std::nullopt, std::move(error)); }
    template <class E>
    bool setException(E e) {
        return setError(std::make_exception_ptr(std::move(e)));
    }
    bool isCompleted() const { return state_->ready(); }

private:
    template <class U>
    friend class Future;
    template <class U>
    friend struct detail::PromiseTypeBase;
    std::shared_ptr<detail::FutureState<T>> state_;
};

template <class T>
class [[nodiscard]] Future {
public:
    using ValueType = T;
    using Stored = detail::Stored<T>;
    using promise_type = detail::PromiseTypeBase<T>;

    Future() = default;
    explicit Future(std::shared_ptr<detail::FutureState<T>> s) : state_(std::move(s)) { hold(); }
    Future(const Future& o) : state_(o.state_) { hold(); }
    Future(Future&& o) noexcept : state_(std::move(o.state_)) {}
    Future& operator=(const Future& o) {
        if (this != &o) {
            drop();
            state_ = o.state_;
            hold();
        }
        return *this;
    }
    Future& operator=(Future&& o) noexcept {
        if (this != &o) {
            drop();
            state_ = std::move(o.state_);
        }
        return *this;
    }
    ~Future() { drop(); }

    static Future ready(Stored value) {
        Promise<T> p;
        p.state_->completeWith(std::move(value));
        return p.future();
    }
    static Future failed(std::exception_ptr error) {
        Promise<T> p;
        p.setError(std::move(error));
        return p.future();
    }

    bool valid() const { return static_cast<bool>(state_); }
    bool isReady() const { return state_ && state_->ready(); }
    bool hasValue() const { return state_ && state_->hasValue; }
    bool hasError() const { return state_ && state_->error != nullptr; }
    std::exception_ptr error() const {
        state_->observed = true;
        return state_->error;
    }
    // The value of a completed future; rethrows its error. For tests and for
    // code that checked isReady().
    const Stored& get() const {
        state_->observed = true;
        if (state_->error) std::rethrow_exception(state_->error);
        if (!state_->hasValue) throw std::logic_error("future not ready");
        return *state_->value;
    }
    // Moves a value that is already in out of this future when nothing else
    // can still read it (no other future, promise or continuation holds its
    // state), sparing the caller a suspension. A failure, a pending answer or
    // a shared one is left in place for co_await, which rethrows or waits.
    template <class U = T>
        requires(!std::is_void_v<U>)
    bool takeSoleAnswer(U& into) {
        if (!state_ || state_.use_count() != 1 || state_->error || !state_->hasValue) return false;
        state_->observed = true;
        into = std::move(*state_->value);
        return true;
    }
    // Marks a failure as handled on purpose.
    void ignore() const {
        if (state_) state_->observed = true;
    }

    // The lowest-level continuation: f(value-or-null, error-or-null).
    template <class F>
    void onResult(F f) const {
        state_->addCallback([f = std::move(f)](detail::FutureStateBase& b) mutable {
            auto& s = detail::FutureState<T>::of(b);
            f(s.hasValue ? &*s.value : nullptr, s.error);
        });
    }

    // f receives the value (nothing for Future<void>) and returns R or Future<R>.
    template <class F>
    auto then(F f) const {
        using R = typename detail::ThenResult<T, F>::type;
        using Out = typename detail::Unwrap<R>::type;
        Promise<Out> out(*state_->loop);
        state_->addCallback([f = std::move(f), out](detail::FutureStateBase& b) mutable {
            auto& s = detail::FutureState<T>::of(b);
            if (s.error) {
                out.setError(s.error);
                return;
            }
            try {
                if constexpr (detail::IsFuture<R>::value) {
                    R next = invoke(f, s);
                    next.forwardTo(out);
                } else if constexpr (std::is_void_v<R>) {
                    invoke(f, s);
                    out.setValue();
                } else {
                    out.setValue(invoke(f, s));
                }
            } catch (...) {
                out.setError(std::current_exception());
            }
        });
        return out.future();
    }

    // f receives the error and returns T (or Future<T>) to recover, or throws.
    template <class F>
    Future<T> catchError(F f) const {
        Promise<T> out(*state_->loop);
        state_->addCallback([f = std::move(f), out](detail::FutureStateBase& b) mutable {
            auto& s = detail::FutureState<T>::of(b);
            if (!s.error) {
                out.state_->complete(s.value, nullptr);
                return;
            }
            try {
                using R = std::invoke_result_t<F, std::exception_ptr>;
                if constexpr (detail::IsFuture<R>::value) {
                    f(s.error).forwardTo(out);
                } else if constexpr (std::is_void_v<R>) {
                    f(s.error);
                    out.setValue();
                } else {
                    out.setValue(f(s.error));
                }
            } catch (...) {
                out.setError(std::current_exception());
            }
        });
        return out.future();
    }

    // f runs whichever way the future completes; the result passes through.
    template <class F>
    Future<T> whenComplete(F f) const {
        Promise<T> out(*state_->loop);
        state_->addCallback([f = std::move(f), out](detail::FutureStateBase& b) mutable {
            auto& s = detail::FutureState<T>::of(b);
            try {
                f();
            } catch (...) {
                out.setError(std::current_exception());
                return;
            }
            out.state_->complete(s.error ? std::nullopt : s.value, s.error);
        });
        return out.future();
    }

    // Completes `p` with this future's result.
    void forwardTo(Promise<T> p) const {
        state_->addCallback([p](detail::FutureStateBase& b) mutable {
            auto& s = detail::FutureState<T>::of(b);
            p.state_->complete(s.error ? std::nullopt : s.value, s.error);
        });
    }

    // Awaiting a temporary takes its state, so a suspended frame is owned only
    // by the producer. A named future awaited inside a frame stays owned by
    // that frame; if its answer never comes, the frame is not reclaimed.
    auto operator co_await() const& { return makeAwaiter(state_); }
    auto operator co_await() && {
        drop();
        return makeAwaiter(std::move(state_));
    }

    // Awaits the result straight into `slot`, a value the awaiting frame
    // keeps anyway: it is moved there once rather than through a value of
    // its own. Like awaiting a temporary, the frame does not own the state
    // while suspended.
    template <class U = T>
        requires(!std::is_void_v<U>)
    auto into(std::optional<U>& slot) && {
        struct Awaiter : detail::StateAwaiter<T> {
            std::optional<U>* slot;
            void await_resume() {
                auto& held = this->held;
                held->observed = true;
                if (held->error) std::rethrow_exception(held->error);
                if constexpr (std::is_copy_constructible_v<U>) {
                    if (!held->soleReader()) {
                        slot->emplace(*held->value);
                        return;
                    }
                }
                slot->emplace(std::move(*held->value));
            }
        };
        drop();
        return Awaiter{{std::move(state_), nullptr}, &slot};
    }

private:
    static auto makeAwaiter(std::shared_ptr<detail::FutureState<T>> st) {
        struct Awaiter : detail::StateAwaiter<T> {
            T await_resume() {
                if constexpr (std::is_void_v<T>) {
                    this->held->take();
                } else {
                    return this->held->take(this->held->soleReader());
                }
            }
        };
        return Awaiter{{std::move(st), nullptr}};
    }

    template <class F>
    static decltype(auto) invoke(F& f, detail::FutureState<T>& s) {
        if constexpr (std::is_void_v<T>)
            return f();
        else
            return f(std::as_const(*s.value));
    }

    void hold() {
        if (state_) state_->handles.fetch_add(1, std::memory_order_relaxed);
    }
    void drop() {
        if (state_) state_->handles.fetch_sub(1, std::memory_order_acq_rel);
    }

    template <class U>
    friend class Future;
    template <class U>
    friend class Promise;
    std::shared_ptr<detail::FutureState<T>> state_;
};

namespace detail {

template <class T>
struct PromiseTypeCommon {
    Promise<T> promise;
    Future<T> get_return_object() { return promise.future(); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { promise.setError(std::current_exception()); }
};

template <class T>
struct PromiseTypeBase : PromiseTypeCommon<T> {
    // Built straight into the state: a co_return of a moved answer moves it once.
    template <class U>
    void return_value(U&& v) {
        this->promise.state_->completeWith(std::forward<U>(v));
    }
};

template <>
struct PromiseTypeBase<void> : PromiseTypeCommon<void> {
    void return_void() { this->promise.setValue(); }
};

}  // namespace detail

template <class T>
Future<std::decay_t<T>> makeReadyFuture(T&& value) {
    return Future<std::decay_t<T>>::ready(std::forward<T>(value));
}
inline Future<void> makeReadyFuture() { return Future<void>::ready(std::monostate{}); }
template <class T, class E>
Future<T> makeFailedFuture(E e) {
    return Future<T>::failed(std::make_exception_ptr(std::move(e)));
}

}  // namespace platform

#pragma once
// Stream<T>: a sequence of events (data, error, done) delivered on the loop.
//
// StreamController<T>(Kind::broadcast): every listener present when an event
// is added gets it; nothing is replayed to later listeners.
// StreamController<T>(Kind::single): exactly one listener; events added before
// it listens are buffered for it. A second listen() throws.
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/async/event_loop.h"
#include "platform/async/future.h"

namespace platform {

template <class T>
class Stream;


template <class T>
struct StreamListener {
    std::function<void(const T&)> onData;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
};

// A listening handle; cancel() stops delivery at once, even of queued events.
class StreamSubscription {
public:
    struct State {
        bool active = true;
        std::function<void()> onCancel;
    };
    StreamSubscription() = default;
    explicit StreamSubscription(std::shared_ptr<State> s) : state_(std::move(s)) {}
    void cancel() {
        if (!state_ || !state_->active) return;
        state_->active = false;
        if (auto f = std::move(state_->onCancel)) f();
    }
    bool isActive() const { return state_ && state_->active; }

private:
    std::shared_ptr<State> state_;
};

namespace detail {
template <class T>
struct StreamSource {
    virtual ~StreamSource() = default;
    virtual StreamSubscription listen(StreamListener<T> listener) = 0;
    virtual bool isBroadcast() const = 0;
};
}  // namespace detail

template <class T>
class StreamController {
public:
    enum class Kind { broadcast, single };

    explicit StreamController(Kind kind = Kind::broadcast) : core_(std::make_shared<Core>()) {
        core_->kind = kind;
        core_->loop = &EventLoop::current();
    }

    Stream<T> stream() const { return Stream<T>(core_); }

    void add(T value) { core_->emit(Event{std::optional<T>(std::move(value)), nullptr, false}); }
    void addError(std::exception_ptr e) { core_->emit(Event{std::nullopt, std::move(e), false}); }
    void close() {
        if (core_->closed) return;
        core_->emit(Event{std::nullopt, nullptr, true});
        core_->closed = true;
    }
    bool isClosed() const { return core_->closed; }
    bool hasListener() const { return !core_->subs.empty(); }

    // Called when the first listener arrives and when the last one leaves.
    void setOnListen(std::function<void()> f) { core_->onListen = std::move(f); }
    void setOnCancel(std::function<void()> f) { core_->onCancel = std::move(f); }

private:
    struct Event {
        std::optional<T> value;
        std::exception_ptr error;
        bool done;
    };
    struct Sub {
        std::shared_ptr<StreamSubscription::State> state;
        StreamListener<T> listener;
    };
    struct Core : detail::StreamSource<T>, std::enable_shared_from_this<Core> {
        Kind kind;
        EventLoop* loop;
        bool closed = false;
        bool everListened = false;
        std::vector<std::shared_ptr<Sub>> subs;
        std::vector<Event> buffer;  // single-subscription, before listen
        std::function<void()> onListen, onCancel;

        bool isBroadcast() const override { return kind == Kind::broadcast; }

        void deliver(const std::shared_ptr<Sub>& sub, Event ev) {
            loop->postMicrotask([sub, ev = std::move(ev)]() {
                if (!sub->state->active) return;
                if (ev.done) {
                    sub->state->active = false;
                    if (sub->listener.onDone) sub->listener.onDone();
                } else if (ev.error) {
                    if (sub->listener.onError)
                        sub->listener.onError(ev.error);
                    else
                        reportUnhandledError(ev.error, "stream without error handler");
                } else if (sub->listener.onData) {
                    sub->listener.onData(*ev.value);
                }
            });
        }

        void emit(Event ev) {
            if (closed) return;
            if (kind == Kind::single && !everListened) {
                buffer.push_back(std::move(ev));
                return;
            }
            for (auto& s : subs) deliver(s, ev);
            if (ev.done) subs.clear();
        }

        StreamSubscription listen(StreamListener<T> listener) override {
            if (kind == Kind::single && everListened)
                throw std::logic_error("single-subscription stream already listened to");
            auto sub = std::make_shared<Sub>();
            sub->state = std::make_shared<StreamSubscription::State>();
            sub->listener = std::move(listener);
            std::weak_ptr<Core> weak = this->shared_from_this();
            std::weak_ptr<Sub> weakSub = sub;
            sub->state->onCancel = [weak, weakSub]() {
                auto core = weak.lock();
                auto s = weakSub.lock();
                if (!core || !s) return;
                core->subs.erase(std::remove(core->subs.begin(), core->subs.end(), s), core->subs.end());
                if (core->subs.empty() && core->onCancel) core->onCancel();
            };
            bool first = subs.empty();
            everListened = true;
            if (closed && kind == Kind::broadcast) {
                deliver(sub, Event{std::nullopt, nullptr, true});
                return StreamSubscription(sub->state);
            }
            subs.push_back(sub);
            for (auto& ev : buffer) deliver(sub, std::move(ev));
            buffer.clear();
            if (first && onListen) onListen();
            return StreamSubscription(sub->state);
        }
    };
    std::shared_ptr<Core> core_;
};

template <class T>
class Stream {
public:
    Stream() = default;
    explicit Stream(std::shared_ptr<detail::StreamSource<T>> src) : src_(std::move(src)) {}

    StreamSubscription listen(std::function<void(const T&)> onData,
                              std::function<void(std::exception_ptr)> onError = nullptr,
                              std::function<void()> onDone = nullptr) const {
        return src_->listen(StreamListener<T>{std::move(onData), std::move(onError), std::move(onDone)});
    }
    bool isBroadcast() const { return src_->isBroadcast(); }
    bool valid() const { return static_cast<bool>(src_); }

    template <class F>
    auto map(F f) const {
        using U = std::decay_t<std::invoke_result_t<F, const T&>>;
        return Stream<U>(std::make_shared<Derived<U>>(
            src_, [f = std::move(f)](const T& v, const std::function<void(const U&)>& emit) { emit(f(v)); }));
    }

    // Drops events equal to the previous one delivered to the same listener.
    Stream<T> distinct() const {
        struct Last {
            std::optional<T> value;
        };
        return Stream<T>(std::make_shared<Derived<T>>(
            src_, nullptr, []() { return std::make_shared<Last>(); },
            [](void* lastp, const T& v, const std::function<void(const T&)>& emit) {
                auto* last = static_cast<Last*>(lastp);
                if (last->value && *last->value == v) return;
                last->value = v;
                emit(v);
            }));
    }

    Stream<T> where(std::function<bool(const T&)> keep) const {
        return Stream<T>(std::make_shared<Derived<T>>(
            src_, [keep = std::move(keep)](const T& v, const std::function<void(const T&)>& emit) {
                if (keep(v)) emit(v);
            }));
    }

    // The first data event; fails on an error first, or when done with none.
    Future<T> first() const {
        Promise<T> p;
        auto sub = std::make_shared<StreamSubscription>();
        *sub = listen([p, sub](const T& v) mutable {
                          p.setValue(v);
                          sub->cancel();
                      },
                      [p, sub](std::exception_ptr e) mutable {
                          p.setError(e);
                          sub->cancel();
                      },
                      [p]() mutable { p.setError(std::make_exception_ptr(std::runtime_error("stream ended without data"))); });
        return p.future();
    }

private:
    template <class U>
    struct Derived : detail::StreamSource<U> {
        using Transform = std::function<void(const T&, const std::function<void(const U&)>&)>;
        using PerListener = std::function<std::shared_ptr<void>()>;
        using StatefulTransform = std::function<void(void*, const T&, const std::function<void(const U&)>&)>;

        Derived(std::shared_ptr<detail::StreamSource<T>> p, Transform t, PerListener make = nullptr,
                StatefulTransform st = nullptr)
            : parent(std::move(p)), transform(std::move(t)), makeState(std::move(make)), stateful(std::move(st)) {}

        bool isBroadcast() const override { return parent->isBroadcast(); }

        StreamSubscription listen(StreamListener<U> l) override {
            auto onData = l.onData;
            std::function<void(const U&)> emit = [onData](const U& u) {
                if (onData) onData(u);
            };
            std::function<void(const T&)> data;
            if (stateful) {
                auto st = makeState();
                data = [st, f = stateful, emit](const T& v) { f(st.get(), v, emit); };
            } else {
                data = [f = transform, emit](const T& v) { f(v, emit); };
            }
            return parent->listen(StreamListener<T>{data, l.onError, l.onDone});
        }

        std::shared_ptr<detail::StreamSource<T>> parent;
        Transform transform;
        PerListener makeState;
        StatefulTransform stateful;
    };

    template <class U>
    friend class Stream;
    std::shared_ptr<detail::StreamSource<T>> src_;
};

}  // namespace platform

#pragma once
// Timing and joining of futures: delay, timeout, first-of, all-of, all-settled,
// and single-flight futures (one, or one per key) that several waiters join.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/errors.h"
#include "platform/async/future.h"

namespace platform {

// Completes after `d` on the loop's clock.
inline Future<void> delay(Duration d) {
    Promise<void> p;
    EventLoop::current().postDelayed(d, [p]() mutable { p.setValue(); });
    return p.future();
}

// The future's result, or TimeoutError when it has not completed after `d`.
// The original future keeps running; its late result is dropped.
template <class T>
Future<T> timeout(Future<T> f, Duration d) {
    Promise<T> out;
    auto timer = EventLoop::current().postDelayed(
        d, [out]() mutable { out.setError(std::make_exception_ptr(TimeoutError())); });
    f.onResult([out, timer](const detail::Stored<T>* v, std::exception_ptr e) mutable {
        timer.cancel();
        if (e)
            out.setError(e);
        else if constexpr (std::is_void_v<T>)
            out.setValue();
        else
            out.setValue(*v);
    });
    return out.future();
}

// Like timeout(), but answers `fallback()` instead of failing.
template <class T, class F>
Future<T> timeoutOr(Future<T> f, Duration d, F fallback) {
    return timeout(std::move(f), d).catchError([fallback = std::move(fallback)](std::exception_ptr e) mutable {
        try {
            std::rethrow_exception(e);
        } catch (const TimeoutError&) {
            return fallback();
        }
    });
}

// The first future to complete decides, value or error.
template <class T>
Future<T> firstOf(std::vector<Future<T>> futures) {
    Promise<T> out;
    for (auto& f : futures) f.forwardTo(out);
    return out.future();
}

// All values in order; the first error fails the whole.
template <class T>
Future<std::vector<T>> allOf(std::vector<Future<T>> futures) {
    Promise<std::vector<T>> out;
    if (futures.empty()) {
        out.setValue({});
        return out.future();
    }
    struct Acc {
        std::vector<std::optional<T>> values;
        std::size_t left;
    };
    auto acc = std::make_shared<Acc>();
    acc->values.resize(futures.size());
    acc->left = futures.size();
    for (std::size_t i = 0; i < futures.size(); ++i) {
        futures[i].onResult([out, acc, i](const T* v, std::exception_ptr e) mutable {
            if (e) {
                out.setError(e);
                return;
            }
            acc->values[i] = *v;
            if (--acc->left == 0) {
                std::vector<T> all;
                all.reserve(acc->values.size());
                for (auto& x : acc->values) all.push_back(std::move(*x));
                out.setValue(std::move(all));
            }
        });
    }
    return out.future();
}

inline Future<void> allOf(std::vector<Future<void>> futures) {
    Promise<void> out;
    if (futures.empty()) {
        out.setValue();
        return out.future();
    }
    auto left = std::make_shared<std::size_t>(futures.size());
    for (auto& f : futures) {
        f.onResult([out, left](const std::monostate*, std::exception_ptr e) mutable {
            if (e)
                out.setError(e);
            else if (--*left == 0)
                out.setValue();
        });
    }
    return out.future();
}

// Waits for every future, then answers all values in order, or, when any
// failed, the first failure in order. Unlike allOf nothing is left running
// when it answers.
template <class T>
Future<std::vector<T>> allSettled(std::vector<Future<T>> futures) {
    Promise<std::vector<T>> out;
    if (futures.empty()) {
        out.setValue({});
        return out.future();
    }
    struct Acc {
        std::vector<std::optional<T>> values;
        std::vector<std::exception_ptr> errors;
        std::size_t left;
    };
    auto acc = std::make_shared<Acc>();
    acc->values.resize(futures.size());
    acc->errors.resize(futures.size());
    acc->left = futures.size();
    for (std::size_t i = 0; i < futures.size(); ++i) {
        futures[i].onResult([out, acc, i](const T* v, std::exception_ptr e) mutable {
            if (e)
                acc->errors[i] = e;
            else
                acc->values[i] = *v;
            if (--acc->left != 0) return;
            for (auto& err : acc->errors)
                if (err) {
                    out.setError(err);
                    return;
                }
            std::vector<T> all;
            all.reserve(acc->values.size());
            for (auto& x : acc->values) all.push_back(std::move(*x));
            out.setValue(std::move(all));
        });
    }
    return out.future();
}

inline Future<void> allSettled(std::vector<Future<void>> futures) {
    Promise<void> out;
    if (futures.empty()) {
        out.setValue();
        return out.future();
    }
    struct Acc {
        std::vector<std::exception_ptr> errors;
        std::size_t left;
    };
    auto acc = std::make_shared<Acc>();
    acc->errors.resize(futures.size());
    acc->left = futures.size();
    for (std::size_t i = 0; i < futures.size(); ++i) {
        futures[i].onResult([out, acc, i](const std::monostate*, std::exception_ptr e) mutable {
            acc->errors[i] = e;
            if (--acc->left != 0) return;
            for (auto& err : acc->errors)
                if (err) {
                    out.setError(err);
                    return;
                }
            out.setValue();
        });
    }
    return out.future();
}

// One run at a time: callers while a run is in flight join it; the next call
// after it settles starts a new one.
template <class T>
class SingleFlight {
public:
    Future<T> run(const std::function<Future<T>()>& start) {
        if (state_->current) return *state_->current;
        std::uint64_t gen = ++state_->generation;
        Future<T> f = start();
        if (f.isReady()) return f;
        state_->current = f;
        std::weak_ptr<State> weak = state_;
        f.whenComplete([weak, gen]() {
             auto s = weak.lock();
             if (s && s->generation == gen) s->current.reset();
         })
            .ignore();
        return f;
    }
    bool inFlight() const { return state_->current.has_value(); }
    // Forgets the run in flight; its waiters still get its result.
    void reset() {
        state_->current.reset();
        ++state_->generation;
    }

private:
    struct State {
        std::optional<Future<T>> current;
        std::uint64_t generation = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// One run per key in flight, shared by every object that holds a copy (the
// copies share one table): a caller asking for a key whose run is in flight
// joins it; once it settles the next call starts a new one.
template <class K, class T>
class KeyedSingleFlight {
public:
    Future<T> run(const K& key, const std::function<Future<T>()>& start) {
        auto it = state_->inFlight.find(key);
        if (it != state_->inFlight.end()) return it->second.future;
        std::uint64_t gen = ++state_->generation;
        Future<T> f = start();
        if (f.isReady()) return f;
        state_->inFlight.emplace(key, Entry{f, gen});
        std::weak_ptr<State> weak = state_;
        f.whenComplete([weak, key, gen]() {
             auto s = weak.lock();
             if (!s) return;
             auto found = s->inFlight.find(key);
             if (found != s->inFlight.end() && found->second.generation == gen) s->inFlight.erase(found);
         })
            .ignore();
        return f;
    }
    bool inFlight(const K& key) const { return state_->inFlight.count(key) > 0; }
    std::size_t size() const { return state_->inFlight.size(); }
    // Forgets the run of `key`; its waiters still get its result.
    void reset(const K& key) { state_->inFlight.erase(key); }

private:
    struct Entry {
        Future<T> future;
        std::uint64_t generation;
    };
    struct State {
        std::map<K, Entry> inFlight;
        std::uint64_t generation = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace platform

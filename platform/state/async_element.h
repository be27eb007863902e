#pragma once
// The element of the asynchronous kinds (futures, streams, async notifiers):
// its state is an AsyncValue<T>, and future() answers the current build.
#include <exception>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"

namespace platform {

// Elements whose state is an AsyncValue<T>: futures, streams, async notifiers.
template <class T>
class AsyncElement : public StateElement<AsyncValue<T>> {
public:
    using StateElement<AsyncValue<T>>::StateElement;

    // The current build's result: at once when settled, else when it settles.
    Future<T> future() {
        const AsyncValue<T>& s = this->state();
        if (!s.isLoading()) {
            if (s.hasError()) return Future<T>::failed(s.error());
            return Future<T>::ready(*s.valueOrNull());
        }
        if (!pending_) pending_.emplace(this->container_->loop());
        return pending_->future();
    }

protected:
    void beginLoading() {
        if (this->state_)
            this->setState(this->state_->reloading());
        else
            this->setState(AsyncValue<T>::loading());
    }
    void settleValue(T v) {
        this->retryCount = 0;
        this->setState(AsyncValue<T>::data(v));
        if (pending_) {
            auto p = std::move(*pending_);
            pending_.reset();
            p.setValue(std::move(v));
        }
    }
    void settleError(std::exception_ptr e) {
        std::optional<T> previous;
        if (this->state_ && this->state_->hasValue()) previous = *this->state_->valueOrNull();
        this->setState(AsyncValue<T>::error(e, std::move(previous)));
        this->container_->forEachObserver([&](ProviderObserver& o) { o.providerDidFail(*this->def_, e); });
        if (pending_) {
            auto p = std::move(*pending_);
            pending_.reset();
            p.setError(e);
            p.future().ignore();
        }
        scheduleRetry(e);
    }

private:
    void scheduleRetry(std::exception_ptr e) {
        RetryPolicy policy = this->container_->retryFor(*this->def_);
        if (!policy) return;
        std::optional<Duration> wait = policy(this->retryCount, e);
        if (!wait) return;
        std::weak_ptr<ElementBase> weak = this->weak_from_this();
        this->retryTimer = this->container_->loop().postDelayed(*wait, [weak]() {
            auto el = weak.lock();
            if (!el || el->isDisposed()) return;
            ++el->retryCount;
            el->markDirty();
            if (!el->inUse()) el->ensureBuilt();
        });
    }
    std::optional<Promise<T>> pending_;
};

}  // namespace platform

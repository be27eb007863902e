#include "platform/async/future.h"

namespace platform::detail {

FutureStateBase::~FutureStateBase() {
    if (error && !observed) reportUnhandledError(error, "unobserved future");
}

void FutureStateBase::settle(bool valueSet, std::exception_ptr e) {
    if (e) error = std::move(e);
    hasValue = valueSet;
    std::optional<Waiter> first = std::move(firstCallback);
    firstCallback.reset();
    auto waiting = std::move(callbacks);
    callbacks.clear();
    if (first) schedule(std::move(*first));
    for (auto& w : waiting) schedule(std::move(w));
}

void FutureStateBase::addCallback(Callback cb) {
    observed = true;
    ++callbacksAdded;
    Waiter w{std::move(cb), CallContext::current()};
    if (ready())
        schedule(std::move(w));
    else if (!firstCallback)
        firstCallback.emplace(std::move(w));
    else
        callbacks.push_back(std::move(w));
}

void FutureStateBase::schedule(Waiter w) {
    auto self = shared_from_this();
    loop->postMicrotask(Task([self, w = std::move(w)]() mutable {
        CallContext::Scope scope(std::move(w.context));
        w.cb(*self);
    }));
}

}  // namespace platform::detail

#include "platform/state/provider_container.h"

#include <stdexcept>

namespace platform {

void KeepAliveLink::close() {
    if (!state_ || state_->closed) return;
    state_->closed = true;
    if (auto e = state_->element.lock()) {
        --e->keepAliveLinks_;
        e->scheduleDisposeCheck();
    }
}

void ProviderSubscription::close() {
    if (!state_ || !state_->active) return;
    state_->active = false;
    auto e = state_->element.lock();
    if (auto f = std::move(state_->onClose)) f();
    if (e) {
        --e->subscriptions_;
        e->listenerRemoved();
        e->scheduleDisposeCheck();
    }
}

bool ProviderSubscription::isActive() const { return state_ && state_->active && !state_->element.expired(); }

ElementBase::~ElementBase() {
    auto hold = std::move(defHold_);
    if (!hold || !hold->onElementGone) return;
    auto gone = hold->onElementGone;
    hold.reset();
    try {
        gone();
    } catch (...) {
        reportUnhandledError(std::current_exception(), "provider family release");
    }
}

void ElementBase::ensureBuilt() {
    if (disposed_) throw std::logic_error("provider " + def_->name + " was used after it was released");
    if (built_ && !dirty_) return;
    if (building_) throw std::logic_error("provider " + def_->name + " depends on itself");
    auto keep = shared_from_this();
    tearDown();
    ++generation_;
    sessionScope_ = container_->sessionScope();
    dirty_ = false;
    building_ = true;
    container_->enterBuild();
    try {
        performBuild();
    } catch (...) {
        building_ = false;
        built_ = true;
        container_->leaveBuild();
        throw;
    }
    building_ = false;
    bool first = !built_;
    built_ = true;
    if (first) container_->forEachObserver([&](ProviderObserver& o) { o.didAddProvider(*def_); });
    container_->leaveBuild();
}

void ProviderContainer::leaveBuild() {
    if (--buildDepth_ > 0) return;
    // A listener may build providers again, whose changes queue anew.
    while (!afterBuilds_.empty()) {
        auto queued = std::move(afterBuilds_);
        afterBuilds_.clear();
        for (auto& f : queued) f();
    }
}

void ElementBase::markDirty() {
    if (dirty_ || disposed_ || !built_) return;
    dirty_ = true;
    if (subscriptions_ > 0 || !dependents_.empty()) container_->scheduleRebuild(shared_from_this());
}

void ElementBase::invalidate() { markDirty(); }

void ElementBase::addDependency(const std::shared_ptr<ElementBase>& dep, std::function<bool()> changed) {
    if (dep.get() == this) throw std::logic_error("provider " + def_->name + " depends on itself");
    auto it = dependencies_.find(dep.get());
    if (it != dependencies_.end()) {
        // A plain watch of the same provider makes every change relevant.
        if (!changed || !it->second.changed) it->second.changed = nullptr;
        return;
    }
    dependencies_.emplace(dep.get(), Edge{dep, std::move(changed)});
    dep->dependents_.insert(this);
    dep->listenerAdded();
}

void ElementBase::runAll(const std::vector<std::function<void()>>& fs, const char* where) {
    auto copy = fs;
    for (auto& f : copy) {
        try {
            f();
        } catch (...) {
            reportUnhandledError(std::current_exception(), where);
        }
    }
}

void ElementBase::listenerAdded() {
    if (listenerCount() == 1 && cancelled_) {
        cancelled_ = false;
        runAll(resumeCallbacks_, "provider resume callback");
    }
}

void ElementBase::listenerRemoved() {
    if (listenerCount() == 0 && !cancelled_ && !disposed_) {
        cancelled_ = true;
        runAll(cancelCallbacks_, "provider cancel callback");
    }
}

KeepAliveLink ElementBase::keepAlive() {
    KeepAliveLink link;
    link.state_ = std::make_shared<KeepAliveLink::State>();
    link.state_->element = weak_from_this();
    ++keepAliveLinks_;
    return link;
}

ProviderSubscription ElementBase::addSubscription(std::function<void()> onClose) {
    ProviderSubscription sub;
    sub.state_ = std::make_shared<ProviderSubscription::State>();
    sub.state_->element = weak_from_this();
    sub.state_->onClose = std::move(onClose);
    ++subscriptions_;
    listenerAdded();
    return sub;
}

bool ElementBase::inUse() const { return subscriptions_ > 0 || !dependents_.empty() || keepAliveLinks_ > 0; }

void ElementBase::scheduleDisposeCheck() {
    if (!def_->autoDispose || disposed_ || disposeCheckScheduled_ || inUse()) return;
    disposeCheckScheduled_ = true;
    std::weak_ptr<ElementBase> weak = weak_from_this();
    container_->loop().post([weak]() {
        auto e = weak.lock();
        if (!e) return;
        e->disposeCheckScheduled_ = false;
        if (e->disposed_ || e->inUse()) return;
        e->container_->forget(e.get());
    });
}

void ElementBase::notifyChanged() {
    container_->forEachObserver([&](ProviderObserver& o) { o.didUpdateProvider(*def_); });
    auto keep = shared_from_this();
    notifyListeners();
    markDependentsDirty();
}

void ElementBase::markDependentsDirty() {
    std::vector<ElementBase*> deps(dependents_.begin(), dependents_.end());
    for (ElementBase* d : deps) {
        if (!dependents_.count(d)) continue;  // removed by an earlier listener
        auto it = d->dependencies_.find(this);
        if (it == d->dependencies_.end()) continue;
        if (it->second.changed && !it->second.changed()) continue;
        d->markDirty();
    }
}

void ElementBase::tearDown() {
    auto callbacks = std::move(disposeCallbacks_);
    disposeCallbacks_.clear();
    cancelCallbacks_.clear();
    resumeCallbacks_.clear();
    runAll(callbacks, "provider dispose callback");
    auto deps = std::move(dependencies_);
    dependencies_.clear();
    for (auto& [ptr, edge] : deps) {
        edge.target->dependents_.erase(this);
        edge.target->listenerRemoved();
        edge.target->scheduleDisposeCheck();
    }
}

void ElementBase::resetForScopeEnd() {
    auto keep = shared_from_this();
    retryTimer.cancel();
    retryCount = 0;
    tearDown();
    ++generation_;
    discardState();
}

void ElementBase::dispose() {
    if (disposed_) return;
    auto keep = shared_from_this();
    disposed_ = true;
    retryTimer.cancel();
    tearDown();
    clearListeners();
    container_->forEachObserver([&](ProviderObserver& o) { o.didDisposeProvider(*def_); });
}

ProviderContainer::ProviderContainer() : ProviderContainer(Options{}) {}

ProviderContainer::ProviderContainer(Options options) : options_(std::move(options)), loop_(&EventLoop::current()) {}

ProviderContainer::~ProviderContainer() {
    destroying_ = true;
    lifetime_.end();
    // Dependents first: release in the reverse order of creation.
    while (!elements_.empty()) {
        std::shared_ptr<ElementBase> victim;
        for (auto& [def, e] : elements_) {
            if (e->dependents_.empty()) {
                victim = e;
                break;
            }
        }
        if (!victim) victim = elements_.begin()->second;
        victim->dependents_.clear();
        victim->dispose();
        elements_.erase(&victim->def());
    }
}

std::shared_ptr<ElementBase> ProviderContainer::existing(const ProviderDefBase& def) const {
    auto it = elements_.find(&def);
    return it == elements_.end() ? nullptr : it->second;
}

std::shared_ptr<ElementBase> ProviderContainer::element(const ProviderDefBase& def) {
    if (destroying_) throw std::logic_error("provider container is being destroyed");
    if (auto e = existing(def)) return e;
    std::shared_ptr<ElementBase> e;
    for (const auto& o : options_.overrides) {
        if (o.def == &def) {
            e = o.make(*this);
            break;
        }
    }
    if (!e) e = def.createElement(*this);
    elements_.emplace(&def, e);
    // Read once with nobody listening: released on the next task.
    e->scheduleDisposeCheck();
    return e;
}

void ProviderContainer::invalidate(const ProviderDefBase& def) {
    if (auto e = existing(def)) e->invalidate();
}

void ProviderContainer::scheduleRebuild(const std::shared_ptr<ElementBase>& e) {
    pendingRebuilds_.push_back(e);
    if (flushScheduled_) return;
    flushScheduled_ = true;
    auto alive = lifetime_.token();
    loop_->postMicrotask([this, alive]() {
        if (!alive) return;
        flushRebuilds();
    });
}

void ProviderContainer::flushRebuilds() {
    flushScheduled_ = false;
    while (!pendingRebuilds_.empty()) {
        auto batch = std::move(pendingRebuilds_);
        pendingRebuilds_.clear();
        for (auto& w : batch) {
            auto e = w.lock();
            if (!e || e->isDisposed() || !e->isDirty()) continue;
            try {
                e->ensureBuilt();
            } catch (...) {
                reportUnhandledError(std::current_exception(), "provider rebuild");
            }
        }
    }
}

void ProviderContainer::forget(ElementBase* e) {
    auto it = elements_.find(&e->def());
    if (it == elements_.end() || it->second.get() != e) return;
    auto keep = it->second;
    elements_.erase(it);
    keep->dispose();
}

void ProviderContainer::forEachElement(const std::function<void(const ElementBase&)>& f) const {
    auto held = elements_;
    for (const auto& [def, e] : held) f(*e);
}

void ProviderContainer::endSessionScope(const ScopeTest& appWide) {
    ++sessionScope_;
    std::vector<std::shared_ptr<ElementBase>> ending;
    for (const auto& [def, e] : elements_)
        if (!appWide || !appWide(*def)) ending.push_back(e);
    // First every ending element lets go of what it built, so that only
    // listeners from outside the scope (and app-wide dependents) remain.
    for (auto& e : ending) {
        try {
            e->resetForScopeEnd();
        } catch (...) {
            reportUnhandledError(std::current_exception(), "provider scope end");
        }
    }
    for (auto& e : ending) {
        if (e->isDisposed()) continue;
        if (e->subscriptions_ > 0 || !e->dependents_.empty()) {
            // Rebuilt from nothing for whoever still listens.
            e->built_ = true;
            e->dirty_ = false;
            e->markDirty();
        } else {
            forget(e.get());
        }
    }
}

void ProviderContainer::forEachObserver(const std::function<void(ProviderObserver&)>& f) const {
    for (const auto& o : options_.observers) {
        try {
            f(*o);
        } catch (...) {
            reportUnhandledError(std::current_exception(), "provider observer");
        }
    }
}

RetryPolicy ProviderContainer::retryFor(const ProviderDefBase& def) const {
    if (def.retry) return def.retry;
    return options_.retry;
}

}  // namespace platform

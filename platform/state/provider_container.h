#pragma once
// The provider container: the untyped core. Typed providers are in providers.h.
//
// An element is one provider's live instance in a container. It tracks what it
// watched (dependencies), who watches it (dependents), its listeners and
// keep-alive links. A change of state notifies listeners at once and marks
// dependents dirty; dirty elements that something listens to are rebuilt on
// the next microtask, others on their next read. Auto-release providers are
// released on the next task after the last listener, dependent and keep-alive
// link is gone.
//
// A container holds one session scope at a time: endSessionScope drops
// every provider's state but those the caller names as app-wide, so nothing
// built for one member survives into the next member's session.
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/async/event_loop.h"
#include "platform/async/lifetime.h"

namespace platform {

class ProviderContainer;
class ElementBase;

// How long to wait before retrying a failed asynchronous provider, given the
// number of retries so far; nothing means no retry.
using RetryPolicy = std::function<std::optional<Duration>(int retryCount, std::exception_ptr error)>;

// What every provider definition shares. Definitions live as long as the
// program (providers are declared once, families keep one per argument).
class ProviderDefBase : public std::enable_shared_from_this<ProviderDefBase> {
public:
    virtual ~ProviderDefBase() = default;
    std::string name;
    // The family's name for a family member, empty otherwise.
    std::string familyName;
    bool autoDispose = true;
    RetryPolicy retry;  // the provider's own; overrides the container's rule
    // Called when an element of this definition is gone (families use it to
    // let go of members nobody uses any more).
    std::function<void()> onElementGone;
    virtual std::shared_ptr<ElementBase> createElement(ProviderContainer& c) const = 0;
};

// Observes every provider of a container (the provider logger uses it).
class ProviderObserver {
public:
    virtual ~ProviderObserver() = default;
    virtual void didAddProvider(const ProviderDefBase&) {}
    virtual void didUpdateProvider(const ProviderDefBase&) {}
    virtual void didDisposeProvider(const ProviderDefBase&) {}
    virtual void providerDidFail(const ProviderDefBase&, std::exception_ptr) {}
};

// Holds a provider alive while open, even with nobody listening.
class KeepAliveLink {
public:
    KeepAliveLink() = default;
    void close();
    bool isOpen() const { return state_ && !state_->closed; }

private:
    friend class ElementBase;
    struct State {
        bool closed = false;
        std::weak_ptr<ElementBase> element;
    };
    std::shared_ptr<State> state_;
};

// A listening handle from listen(); close() ends it.
class ProviderSubscription {
public:
    ProviderSubscription() = default;
    void close();
    bool isActive() const;

private:
    friend class ElementBase;
    struct State {
        bool active = true;
        std::weak_ptr<ElementBase> element;
        std::function<void()> onClose;
    };
    std::shared_ptr<State> state_;
};

class ElementBase : public std::enable_shared_from_this<ElementBase> {
public:
    // Definitions are made with make_shared; an element holds its own so a
    // provider declared in a narrower scope than its container stays valid.
    ElementBase(ProviderContainer& c, const ProviderDefBase& d)
        : container_(&c), def_(&d), defHold_(d.shared_from_this()) {}
    virtual ~ElementBase();

    const ProviderDefBase& def() const { return *def_; }
    ProviderContainer& container() const { return *container_; }

    // Builds when never built or dirty.
    void ensureBuilt();
    void markDirty();
    void invalidate();  // tears down and rebuilds on next read/microtask
    bool isDirty() const { return dirty_; }
    bool isBuilt() const { return built_; }
    bool isDisposed() const { return disposed_; }
    std::uint64_t generation() const { return generation_; }
    // The container's session scope this element was last built in.
    std::uint64_t sessionScope() const { return sessionScope_; }
    bool hasDependents() const { return !dependents_.empty(); }

    // Edges: this element watched `dep`. `changed` (may be empty) tells
    // whether a change of dep is relevant (watching a selected part).
    void addDependency(const std::shared_ptr<ElementBase>& dep, std::function<bool()> changed);
    void addDisposeCallback(std::function<void()> f) { disposeCallbacks_.push_back(std::move(f)); }
    // The last listener (subscription or dependent) left / one came back.
    void addCancelCallback(std::function<void()> f) { cancelCallbacks_.push_back(std::move(f)); }
    void addResumeCallback(std::function<void()> f) { resumeCallbacks_.push_back(std::move(f)); }
    int listenerCount() const { return subscriptions_ + static_cast<int>(dependents_.size()); }
    // The last listener left and none has come back since.
    bool isCancelled() const { return cancelled_; }

    KeepAliveLink keepAlive();
    ProviderSubscription addSubscription(std::function<void()> onClose);
    bool inUse() const;
    void scheduleDisposeCheck();

    // Called by typed elements when their state changed.
    void notifyChanged();
    void markDependentsDirty();
    // Typed elements run their build here; exceptions are theirs to keep.
    virtual void performBuild() = 0;
    virtual void notifyListeners() = 0;
    virtual void clearListeners() = 0;
    // Forgets the state (and a notifier) so the next build starts afresh.
    virtual void discardState() = 0;

    void dispose();

    // Retries of the current failure streak, for retry policies.
    int retryCount = 0;
    TimerHandle retryTimer;

protected:
    void tearDown();
    // Ends what the element built in the scope that is ending: its Refs
    // unmount and its state goes; listeners stay.
    void resetForScopeEnd();

    ProviderContainer* container_;
    const ProviderDefBase* def_;
    std::shared_ptr<const ProviderDefBase> defHold_;

private:
    friend class ProviderContainer;
    friend class KeepAliveLink;
    friend class ProviderSubscription;
    struct Edge {
        std::shared_ptr<ElementBase> target;
        std::function<bool()> changed;
    };
    std::map<ElementBase*, Edge> dependencies_;
    std::set<ElementBase*> dependents_;
    void listenerAdded();
    void listenerRemoved();
    static void runAll(const std::vector<std::function<void()>>& fs, const char* where);
    std::vector<std::function<void()>> disposeCallbacks_;
    std::vector<std::function<void()>> cancelCallbacks_;
    std::vector<std::function<void()>> resumeCallbacks_;
    bool cancelled_ = false;
    int keepAliveLinks_ = 0;
    int subscriptions_ = 0;
    bool dirty_ = false;
    bool built_ = false;
    bool building_ = false;
    bool disposed_ = false;
    bool disposeCheckScheduled_ = false;
    std::uint64_t generation_ = 0;
    std::uint64_t sessionScope_ = 0;
};

// A root override: for one definition, how its element is made instead.
struct ProviderOverride {
    const ProviderDefBase* def = nullptr;
    std::function<std::shared_ptr<ElementBase>(ProviderContainer&)> make;
};

class ProviderContainer {
public:
    struct Options {
        std::vector<ProviderOverride> overrides;
        std::vector<std::shared_ptr<ProviderObserver>> observers;
        // The root's rule for failed asynchronous providers without a policy
        // of their own. Empty means no automatic retry.
        RetryPolicy retry;
    };
    ProviderContainer();
    explicit ProviderContainer(Options options);
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // The element of `def`, created when missing.
    std::shared_ptr<ElementBase> element(const ProviderDefBase& def);
    std::shared_ptr<ElementBase> existing(const ProviderDefBase& def) const;
    bool exists(const ProviderDefBase& def) const { return existing(def) != nullptr; }
    void invalidate(const ProviderDefBase& def);
    std::size_t elementCount() const { return elements_.size(); }
    // Every element the container holds, in no particular order.
    void forEachElement(const std::function<void(const ElementBase&)>& f) const;

    // Whether a provider outlives a session scope.
    using ScopeTest = std::function<bool(const ProviderDefBase&)>;
    // Ends the current session scope and opens the next. Every element that
    // `appWide` does not keep loses its state: one nobody listens to is
    // released, one with listeners or dependents rebuilds from nothing on
    // the next microtask (its notifier made anew). Refs and notifiers of the
    // ended scope answer mounted() false from here on.
    void endSessionScope(const ScopeTest& appWide);
    // Grows by one at every endSessionScope.
    std::uint64_t sessionScope() const { return sessionScope_; }

    const Options& options() const { return options_; }
    EventLoop& loop() const { return *loop_; }

    // Internal.
    void scheduleRebuild(const std::shared_ptr<ElementBase>& e);
    void forget(ElementBase* e);
    void forEachObserver(const std::function<void(ProviderObserver&)>& f) const;
    RetryPolicy retryFor(const ProviderDefBase& def) const;
    // Listeners hear of changes made while a provider builds only once the
    // outermost build has ended: one that reads the building provider would
    // otherwise find it half made.
    bool buildsNow() const { return buildDepth_ > 0; }
    void afterBuilds(std::function<void()> f) { afterBuilds_.push_back(std::move(f)); }
    void enterBuild() { ++buildDepth_; }
    void leaveBuild();

private:
    void flushRebuilds();
    int buildDepth_ = 0;
    std::vector<std::function<void()>> afterBuilds_;
    Options options_;
    EventLoop* loop_;
    std::map<const ProviderDefBase*, std::shared_ptr<ElementBase>> elements_;
    std::vector<std::weak_ptr<ElementBase>> pendingRebuilds_;
    bool flushScheduled_ = false;
    bool destroying_ = false;
    std::uint64_t sessionScope_ = 0;
    WidgetLifetime lifetime_;
};

}  // namespace platform

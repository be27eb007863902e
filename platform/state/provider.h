#pragma once
// The container's typed core and the plain provider: Ref (what a builder
// reaches other providers through), the typed element, Selection, the
// read/listen helpers and Provider itself.
//
//   inline const Provider<int> answerProvider("answerProvider", [](Ref) { return 42; });
//
// The other kinds have their own headers (notifier_provider.h,
// future_provider.h, stream_provider.h, async_notifier_provider.h), families
// are in provider_family.h, and providers.h brings all of them. A header that
// only declares a provider or names it in a signature needs provider_types.h.
// Lifetime::autoDispose providers are released when nothing uses them;
// Lifetime::kept ones live as long as the container's session scope (or the
// container, when the session end counts them app-wide). Coroutine builders take
// Ref by value and check ref.mounted() after each co_await; their lambda
// captures live in the definition, so capture only what outlives it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/async/errors.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_types.h"

namespace platform {

enum class Lifetime { autoDispose, kept };

template <class T>
class Future;
// Defined in async_element.h; the helpers below name it only for providers
// of an asynchronous kind, whose headers bring it.
template <class T>
class AsyncElement;
template <class S>
class StateElement;
template <class P, class F>
class Selection;

// ---------------------------------------------------------------------------
// Ref: what a provider's builder uses to reach other providers.
class Ref {
public:
    Ref() = default;
    Ref(std::weak_ptr<ElementBase> e, ProviderContainer* c, std::uint64_t gen)
        : element_(std::move(e)), container_(c), generation_(gen) {}

    // True while the element is alive and has not been rebuilt since.
    bool mounted() const {
        auto e = element_.lock();
        return e && !e->isDisposed() && e->generation() == generation_;
    }
    ProviderContainer& container() const { return *container_; }

    template <class P>
    auto watch(const P& p) const -> typename P::ReadType;
    template <class P>
    auto read(const P& p) const -> typename P::ReadType;
    template <class P, class F>
    ProviderSubscription listen(const P& p, F onChange, bool fireImmediately = false) const;
    template <class P>
    auto notifier(const P& p) const -> std::shared_ptr<typename P::NotifierType>;
    template <class P>
    auto watchFuture(const P& p) const -> Future<typename P::ValueType>;
    template <class P>
    auto readFuture(const P& p) const -> Future<typename P::ValueType>;
    template <class P>
    void invalidate(const P& p) const {
        container_->invalidate(p.def());
    }

    void onDispose(std::function<void()> f) const { self()->addDisposeCallback(std::move(f)); }
    // The last listener left / a listener came back (keep-alive links aside).
    void onCancel(std::function<void()> f) const { self()->addCancelCallback(std::move(f)); }
    void onResume(std::function<void()> f) const { self()->addResumeCallback(std::move(f)); }
    KeepAliveLink keepAlive() const { return self()->keepAlive(); }
    // True between onCancel and onResume: built while nobody listens after
    // someone did.
    bool isCancelled() const { return self()->isCancelled(); }
    // Invalidates every member of a family that this container holds.
    template <class F>
    void invalidateFamily(const F& family) const {
        family.invalidateAll(*container_);
    }
    void invalidateSelf() const {
        if (auto e = element_.lock()) e->invalidate();
    }

private:
    std::shared_ptr<ElementBase> self() const {
        auto e = element_.lock();
        if (!e || e->isDisposed()) throw std::logic_error("provider ref used after release");
        return e;
    }
    std::weak_ptr<ElementBase> element_;
    ProviderContainer* container_ = nullptr;
    std::uint64_t generation_ = 0;
};

// ---------------------------------------------------------------------------
// The typed element: keeps the state (or a build error) and its listeners.
template <class S>
class StateElement : public ElementBase {
public:
    using ElementBase::ElementBase;
    using OnChange = std::function<void(const S* previous, const S& next)>;
    using OnError = std::function<void(std::exception_ptr)>;

    const S& state() {
        ensureBuilt();
        if (error_) std::rethrow_exception(error_);
        return *state_;
    }
    const S* peek() const { return state_ ? &*state_ : nullptr; }
    std::exception_ptr buildError() const { return error_; }

    void setState(S next) {
        error_ = nullptr;
        if (state_) {
            if constexpr (detail::HasEquality<S>::value) {
                if (*state_ == next) return;  // equal state: nobody hears of it
            }
        }
        previous_ = std::move(state_);
        state_ = std::move(next);
        notifyChanged();
        previous_.reset();
    }
    void setError(std::exception_ptr e) {
        error_ = e;
        container_->forEachObserver([&](ProviderObserver& o) { o.providerDidFail(*def_, e); });
        notifyErrorListeners(e);
    }

    ProviderSubscription subscribe(OnChange onChange, OnError onError) {
        auto entry = std::make_shared<Entry>(Entry{std::move(onChange), std::move(onError), true});
        std::weak_ptr<Entry> weak = entry;
        entries_.push_back(entry);
        std::weak_ptr<ElementBase> self = weak_from_this();
        return addSubscription([weak, self]() {
            auto en = weak.lock();
            if (!en) return;
            en->active = false;
            if (auto e = std::static_pointer_cast<StateElement>(self.lock())) e->removeEntry(en.get());
        });
    }

    Ref makeRef() { return Ref(weak_from_this(), container_, generation()); }

protected:
    void notifyListeners() override {
        if constexpr (std::is_copy_constructible_v<S>) {
            if (container_->buildsNow()) {
                if (entries_.empty()) return;
                auto self = std::static_pointer_cast<StateElement>(shared_from_this());
                container_->afterBuilds([self, entries = entries_, prev = previous_, next = *state_] {
                    if (!self->isDisposed()) deliver(entries, prev ? &*prev : nullptr, next);
                });
                return;
            }
        }
        // A listener may subscribe or leave while the others hear of it.
        auto entries = entries_;
        deliver(entries, previous_ ? &*previous_ : nullptr, *state_);
    }
    template <class Entries>
    static void deliver(const Entries& entries, const S* prev, const S& next) {
        for (auto& en : entries) {
            if (!en->active || !en->onChange) continue;
            try {
                en->onChange(prev, next);
            } catch (...) {
                reportUnhandledError(std::current_exception(), "provider listener");
            }
        }
    }
    void notifyErrorListeners(std::exception_ptr e) {
        auto entries = entries_;
        for (auto& en : entries) {
            if (en->active && en->onError) en->onError(e);
        }
        // Dependents rebuild and meet the error themselves.
        this->markDependentsDirty();
    }
    void clearListeners() override {
        for (auto& en : entries_) en->active = false;
        entries_.clear();
    }
    void discardState() override {
        state_.reset();
        previous_.reset();
        error_ = nullptr;
    }

    std::optional<S> state_;
    std::optional<S> previous_;
    std::exception_ptr error_;

private:
    struct Entry {
        OnChange onChange;
        OnError onError;
        bool active;
    };
    void removeEntry(Entry* en) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->get() == en) {
                entries_.erase(it);
                return;
            }
    }
    std::vector<std::shared_ptr<Entry>> entries_;
};


// ---------------------------------------------------------------------------
// Plain providers.
template <class T>
class ValueElement final : public StateElement<T> {
public:
    using Builder = std::shared_ptr<const std::function<T(Ref)>>;
    ValueElement(ProviderContainer& c, const ProviderDefBase& d, Builder b)
        : StateElement<T>(c, d), builder_(std::move(b)) {}
    void performBuild() override {
        try {
            this->setState((*builder_)(this->makeRef()));
        } catch (...) {
            this->setError(std::current_exception());
        }
    }

private:
    Builder builder_;
};

template <class T>
struct ValueDef final : ProviderDefBase {
    std::shared_ptr<const std::function<T(Ref)>> build;
    std::shared_ptr<ElementBase> createElement(ProviderContainer& c) const override {
        return std::make_shared<ValueElement<T>>(c, *this, build);
    }
};


template <class T>
class Provider {
public:
    using ReadType = T;
    using ElementType = StateElement<T>;

    Provider(std::string name, std::function<T(Ref)> build, Lifetime lifetime = Lifetime::autoDispose)
        : def_(std::make_shared<ValueDef<T>>()) {
        def_->name = std::move(name);
        def_->build = std::make_shared<const std::decay_t<decltype(build)>>(std::move(build));
        def_->autoDispose = lifetime == Lifetime::autoDispose;
    }
    // A provider with no value of its own: reading it fails unless the root
    // overrides it.
    static Provider unimplemented(std::string name, Lifetime lifetime = Lifetime::kept) {
        std::string n = name;
        return Provider(std::move(name), [n](Ref) -> T { throw UnimplementedError(n + " has no value: override it at the root"); },
                        lifetime);
    }

    const ProviderDefBase& def() const { return *def_; }
    const std::string& name() const { return def_->name; }

    ProviderOverride overrideWithValue(T value) const {
        return overrideWith([value](Ref) { return value; });
    }
    ProviderOverride overrideWith(std::function<T(Ref)> build) const {
        auto d = def_;
        auto b = std::make_shared<const std::function<T(Ref)>>(std::move(build));
        return ProviderOverride{d.get(), [d, b](ProviderContainer& c) {
                                    return std::static_pointer_cast<ElementBase>(
                                        std::make_shared<ValueElement<T>>(c, *d, b));
                                }};
    }
    template <class F>
    Selection<Provider, F> select(F f) const {
        return Selection<Provider, F>(*this, std::move(f));
    }

private:
    std::shared_ptr<ValueDef<T>> def_;
};

// ---------------------------------------------------------------------------
// Watching one selected part of a provider's value.
template <class P, class F>
class Selection {
public:
    using Source = P;
    using ReadType = std::decay_t<std::invoke_result_t<F, const typename P::ReadType&>>;
    Selection(P p, F f) : source_(std::move(p)), f_(std::move(f)) {}
    const P& source() const { return source_; }
    const ProviderDefBase& def() const { return source_.def(); }
    ReadType pick(const typename P::ReadType& v) const { return f_(v); }

private:
    P source_;
    F f_;
};

namespace detail {
template <class P>
struct IsSelection : std::false_type {};
template <class P, class F>
struct IsSelection<Selection<P, F>> : std::true_type {};

template <class P>
StateElement<typename P::ReadType>& typedElement(const std::shared_ptr<ElementBase>& e) {
    return static_cast<StateElement<typename P::ReadType>&>(*e);
}

template <class P>
auto readFrom(ProviderContainer& c, const P& p) -> typename P::ReadType {
    if constexpr (IsSelection<P>::value) {
        return p.pick(readFrom(c, p.source()));
    } else {
        auto e = c.element(p.def());
        return typedElement<P>(e).state();
    }
}

template <class P, class F>
ProviderSubscription listenTo(ProviderContainer& c, const P& p, F onChange, bool fireImmediately) {
    using R = typename P::ReadType;
    if constexpr (IsSelection<P>::value) {
        using Src = typename P::Source;
        auto e = c.element(p.def());
        auto& el = typedElement<Src>(e);
        el.ensureBuilt();
        auto last = std::make_shared<std::optional<R>>();
        if (el.peek()) *last = p.pick(*el.peek());
        auto sub = el.subscribe(
            [p, last, onChange](const typename Src::ReadType*, const typename Src::ReadType& next) mutable {
                R picked = p.pick(next);
                if (*last && **last == picked) return;
                std::optional<R> prev = std::move(*last);
                *last = picked;
                onChange(prev ? &*prev : nullptr, picked);
            },
            nullptr);
        if (fireImmediately && *last) onChange(static_cast<const R*>(nullptr), **last);
        return sub;
    } else {
        auto e = c.element(p.def());
        auto& el = typedElement<P>(e);
        el.ensureBuilt();
        auto sub = el.subscribe([onChange](const R* prev, const R& next) mutable { onChange(prev, next); }, nullptr);
        if (fireImmediately && el.peek()) onChange(static_cast<const R*>(nullptr), *el.peek());
        return sub;
    }
}

template <class P>
std::shared_ptr<ElementBase> asyncElementOf(ProviderContainer& c, const P& p) {
    return c.element(p.def());
}
}  // namespace detail

// ---------------------------------------------------------------------------
// Container access.
template <class P>
auto read(ProviderContainer& c, const P& p) -> typename P::ReadType {
    return detail::readFrom(c, p);
}

// onChange(const T* previous, const T& next); previous is null the first time.
template <class P, class F>
ProviderSubscription listen(ProviderContainer& c, const P& p, F onChange, bool fireImmediately = false) {
    return detail::listenTo(c, p, std::move(onChange), fireImmediately);
}

template <class P>
auto notifier(ProviderContainer& c, const P& p) -> std::shared_ptr<typename P::NotifierType> {
    auto e = c.element(p.def());
    return p.notifierOf(*e);
}

template <class P>
auto readFuture(ProviderContainer& c, const P& p) -> Future<typename P::ValueType> {
    auto e = c.element(p.def());
    return static_cast<AsyncElement<typename P::ValueType>&>(*e).future();
}

template <class P>
bool exists(const ProviderContainer& c, const P& p) {
    return c.exists(p.def());
}

template <class P>
void invalidate(ProviderContainer& c, const P& p) {
    c.invalidate(p.def());
}

// Invalidates and reads again at once.
template <class P>
auto refresh(ProviderContainer& c, const P& p) -> typename P::ReadType {
    c.invalidate(p.def());
    return read(c, p);
}

// ---------------------------------------------------------------------------
// Ref's members.
template <class P>
auto Ref::watch(const P& p) const -> typename P::ReadType {
    auto me = self();
    if constexpr (detail::IsSelection<P>::value) {
        using Src = typename P::Source;
        using R = typename P::ReadType;
        auto dep = container_->element(p.def());
        auto& el = detail::typedElement<Src>(dep);
        R picked = p.pick(el.state());
        auto last = std::make_shared<R>(picked);
        std::weak_ptr<ElementBase> weakDep = dep;
        me->addDependency(dep, [p, last, weakDep]() {
            auto d = weakDep.lock();
            if (!d) return true;
            auto* s = detail::typedElement<Src>(d).peek();
            if (!s) return true;
            R now = p.pick(*s);
            if (now == *last) return false;
            *last = now;
            return true;
        });
        return picked;
    } else {
        auto dep = container_->element(p.def());
        me->addDependency(dep, nullptr);
        return detail::typedElement<P>(dep).state();
    }
}

template <class P>
auto Ref::read(const P& p) const -> typename P::ReadType {
    return detail::readFrom(*container_, p);
}

template <class P, class F>
ProviderSubscription Ref::listen(const P& p, F onChange, bool fireImmediately) const {
    auto sub = std::make_shared<ProviderSubscription>(
        detail::listenTo(*container_, p, std::move(onChange), fireImmediately));
    self()->addDisposeCallback([sub]() { sub->close(); });
    return *sub;
}

template <class P>
auto Ref::notifier(const P& p) const -> std::shared_ptr<typename P::NotifierType> {
    return platform::notifier(*container_, p);
}

template <class P>
auto Ref::watchFuture(const P& p) const -> Future<typename P::ValueType> {
    auto me = self();
    auto dep = container_->element(p.def());
    me->addDependency(dep, nullptr);
    return static_cast<AsyncElement<typename P::ValueType>&>(*dep).future();
}

template <class P>
auto Ref::readFuture(const P& p) const -> Future<typename P::ValueType> {
    return platform::readFuture(*container_, p);
}

}  // namespace platform

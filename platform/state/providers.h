#pragma once
// Typed providers over the container core.
//
//   inline const Provider<int> answerProvider("answerProvider", [](Ref) { return 42; });
//   inline const StateProvider<bool> fullscreenProvider("fullscreenProvider", [](Ref) { return false; },
//                                                       Lifetime::kept);
//   inline const FutureProviderFamily<User, std::string> userProvider("userProvider",
//       [](Ref ref, std::string id) -> Future<User> { ... });
//
// Kinds: Provider (plain value), StateProvider (settable value), FutureProvider
// and StreamProvider (AsyncValue), NotifierProvider and AsyncNotifierProvider
// (a class that builds and changes immutable state), and a family of each
// keyed by an argument compared by value. Lifetime::autoDispose providers are
// released when nothing uses them; Lifetime::kept ones live as long as the
// container. Coroutine builders take Ref by value and check ref.mounted()
// after each co_await; their lambda captures live in the definition, so
// capture only what outlives it.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>

#include "platform/async/errors.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_container.h"

namespace platform {

enum class Lifetime { autoDispose, kept };

template <class S>
class StateElement;

// ---------------------------------------------------------------------------
// Readable text of a family argument, for provider names and logs.
template <class T>
std::string providerArgText(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
        return "\"" + v + "\"";
    } else if constexpr (std::is_same_v<T, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(v));
    } else if constexpr (std::is_arithmetic_v<T>) {
        std::ostringstream os;
        os << v;
        return os.str();
    } else {
        return toProviderArgText(v);  // found by argument-dependent lookup
    }
}
template <class T>
std::string providerArgText(const std::optional<T>& v) {
    return v ? providerArgText(*v) : std::string("null");
}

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
        auto entries = entries_;
        const S* prev = previous_ ? &*previous_ : nullptr;
        for (auto& en : entries) {
            if (!en->active || !en->onChange) continue;
            try {
                en->onChange(prev, *state_);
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

template <class P, class F>
class Selection;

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
// Notifiers: a class that builds its state and changes it.
template <class S>
class Notifier {
public:
    using State = S;
    virtual ~Notifier() = default;
    virtual S build() = 0;

    const S& state() const { return *element_->peek(); }
    void setState(S next) {
        if (element_ && !element_->isDisposed()) element_->setState(std::move(next));
    }
    template <class F>
    void update(F f) {
        setState(f(state()));
    }
    bool mounted() const { return element_ && !element_->isDisposed(); }

protected:
    const Ref& ref() const { return ref_; }

private:
    template <class N>
    friend class NotifierElement;
    StateElement<S>* element_ = nullptr;
    Ref ref_;
};

template <class N>
class NotifierElement final : public StateElement<typename N::State> {
public:
    using Factory = std::function<std::shared_ptr<N>()>;
    NotifierElement(ProviderContainer& c, const ProviderDefBase& d, Factory f)
        : StateElement<typename N::State>(c, d), factory_(std::move(f)) {}
    ~NotifierElement() override {
        if (notifier_) notifier_->element_ = nullptr;
    }
    std::shared_ptr<N> notifier() {
        this->ensureBuilt();
        return notifier_;
    }
    void performBuild() override {
        if (!notifier_) {
            notifier_ = factory_();
            notifier_->element_ = this;
        }
        notifier_->ref_ = this->makeRef();
        try {
            this->setState(notifier_->build());
        } catch (...) {
            this->setError(std::current_exception());
        }
    }

private:
    Factory factory_;
    std::shared_ptr<N> notifier_;
};

template <class N>
struct NotifierDef final : ProviderDefBase {
    std::function<std::shared_ptr<N>()> factory;
    std::shared_ptr<ElementBase> createElement(ProviderContainer& c) const override {
        return std::make_shared<NotifierElement<N>>(c, *this, factory);
    }
};

template <class N>
class NotifierProvider {
public:
    using ReadType = typename N::State;
    using NotifierType = N;
    using ElementType = StateElement<ReadType>;

    explicit NotifierProvider(std::string name, Lifetime lifetime = Lifetime::autoDispose)
        : NotifierProvider(std::move(name), [] { return std::make_shared<N>(); }, lifetime) {}
    NotifierProvider(std::string name, std::function<std::shared_ptr<N>()> factory,
                     Lifetime lifetime = Lifetime::autoDispose)
        : def_(std::make_shared<NotifierDef<N>>()) {
        def_->name = std::move(name);
        def_->factory = std::move(factory);
        def_->autoDispose = lifetime == Lifetime::autoDispose;
    }
    const ProviderDefBase& def() const { return *def_; }
    const std::string& name() const { return def_->name; }

    ProviderOverride overrideWith(std::function<std::shared_ptr<N>()> factory) const {
        auto d = def_;
        return ProviderOverride{d.get(), [d, factory](ProviderContainer& c) {
                                    return std::static_pointer_cast<ElementBase>(
                                        std::make_shared<NotifierElement<N>>(c, *d, factory));
                                }};
    }
    template <class F>
    Selection<NotifierProvider, F> select(F f) const {
        return Selection<NotifierProvider, F>(*this, std::move(f));
    }
    std::shared_ptr<N> notifierOf(ElementBase& e) const { return static_cast<NotifierElement<N>&>(e).notifier(); }

private:
    std::shared_ptr<NotifierDef<N>> def_;
};

// A settable value: notifier(p)->setState(v), ->update(f).
template <class T>
class StateController final : public Notifier<T> {
public:
    explicit StateController(std::function<T(Ref)> initial) : initial_(std::move(initial)) {}
    T build() override { return initial_(this->ref()); }

private:
    std::function<T(Ref)> initial_;
};

template <class T>
class StateProvider : public NotifierProvider<StateController<T>> {
public:
    StateProvider(std::string name, std::function<T(Ref)> initial, Lifetime lifetime = Lifetime::autoDispose)
        : NotifierProvider<StateController<T>>(
              std::move(name), [initial] { return std::make_shared<StateController<T>>(initial); }, lifetime) {}
    ProviderOverride overrideWithValue(T value) const {
        return this->overrideWith([value] { return std::make_shared<StateController<T>>([value](Ref) { return value; }); });
    }
};

// ---------------------------------------------------------------------------
// Asynchronous providers.
template <class T>
class FutureElement final : public AsyncElement<T> {
public:
    using Builder = std::shared_ptr<const std::function<Future<T>(Ref)>>;
    FutureElement(ProviderContainer& c, const ProviderDefBase& d, Builder b)
        : AsyncElement<T>(c, d), builder_(std::move(b)) {}
    void performBuild() override {
        this->beginLoading();
        std::uint64_t gen = this->generation();
        Future<T> f;
        try {
            f = (*builder_)(this->makeRef());
        } catch (...) {
            this->settleError(std::current_exception());
            return;
        }
        std::weak_ptr<ElementBase> weak = this->weak_from_this();
        f.onResult([weak, gen](const T* v, std::exception_ptr e) {
            auto el = std::static_pointer_cast<FutureElement>(weak.lock());
            if (!el || el->isDisposed() || el->generation() != gen) return;  // a later build decides
            if (e)
                el->settleError(e);
            else
                el->settleValue(*v);
        });
    }

private:
    Builder builder_;
};

template <class T>
struct FutureDef final : ProviderDefBase {
    std::shared_ptr<const std::function<Future<T>(Ref)>> build;
    std::shared_ptr<ElementBase> createElement(ProviderContainer& c) const override {
        return std::make_shared<FutureElement<T>>(c, *this, build);
    }
};

template <class T>
class FutureProvider {
public:
    using ReadType = AsyncValue<T>;
    using ValueType = T;
    using ElementType = StateElement<ReadType>;

    FutureProvider(std::string name, std::function<Future<T>(Ref)> build,
                   Lifetime lifetime = Lifetime::autoDispose, RetryPolicy retry = nullptr)
        : def_(std::make_shared<FutureDef<T>>()) {
        def_->name = std::move(name);
        def_->build = std::make_shared<const std::decay_t<decltype(build)>>(std::move(build));
        def_->autoDispose = lifetime == Lifetime::autoDispose;
        def_->retry = std::move(retry);
    }
    const ProviderDefBase& def() const { return *def_; }
    const std::string& name() const { return def_->name; }
    ProviderOverride overrideWithValue(T value) const {
        return overrideWith([value](Ref) { return Future<T>::ready(value); });
    }
    ProviderOverride overrideWith(std::function<Future<T>(Ref)> build) const {
        auto d = def_;
        auto b = std::make_shared<const std::function<Future<T>(Ref)>>(std::move(build));
        return ProviderOverride{d.get(), [d, b](ProviderContainer& c) {
                                    return std::static_pointer_cast<ElementBase>(
                                        std::make_shared<FutureElement<T>>(c, *d, b));
                                }};
    }
    template <class F>
    Selection<FutureProvider, F> select(F f) const {
        return Selection<FutureProvider, F>(*this, std::move(f));
    }

private:
    std::shared_ptr<FutureDef<T>> def_;
};

template <class T>
class StreamElement final : public AsyncElement<T> {
public:
    using Builder = std::shared_ptr<const std::function<Stream<T>(Ref)>>;
    StreamElement(ProviderContainer& c, const ProviderDefBase& d, Builder b)
        : AsyncElement<T>(c, d), builder_(std::move(b)) {}
    void performBuild() override {
        this->beginLoading();
        Stream<T> s;
        try {
            s = (*builder_)(this->makeRef());
        } catch (...) {
            this->settleError(std::current_exception());
            return;
        }
        std::weak_ptr<ElementBase> weak = this->weak_from_this();
        std::uint64_t gen = this->generation();
        auto live = [weak, gen]() -> std::shared_ptr<StreamElement> {
            auto el = std::static_pointer_cast<StreamElement>(weak.lock());
            if (!el || el->isDisposed() || el->generation() != gen) return nullptr;
            return el;
        };
        auto sub = std::make_shared<StreamSubscription>(s.listen(
            [live](const T& v) {
                if (auto el = live()) el->settleValue(v);
            },
            [live](std::exception_ptr e) {
                if (auto el = live()) el->settleError(e);
            }));
        this->addDisposeCallback([sub]() { sub->cancel(); });
    }

private:
    Builder builder_;
};

template <class T>
struct StreamDef final : ProviderDefBase {
    std::shared_ptr<const std::function<Stream<T>(Ref)>> build;
    std::shared_ptr<ElementBase> createElement(ProviderContainer& c) const override {
        return std::make_shared<StreamElement<T>>(c, *this, build);
    }
};

template <class T>
class StreamProvider {
public:
    using ReadType = AsyncValue<T>;
    using ValueType = T;
    using ElementType = StateElement<ReadType>;

    StreamProvider(std::string name, std::function<Stream<T>(Ref)> build, Lifetime lifetime = Lifetime::autoDispose)
        : def_(std::make_shared<StreamDef<T>>()) {
        def_->name = std::move(name);
        def_->build = std::make_shared<const std::decay_t<decltype(build)>>(std::move(build));
        def_->autoDispose = lifetime == Lifetime::autoDispose;
    }
    const ProviderDefBase& def() const { return *def_; }
    const std::string& name() const { return def_->name; }
    ProviderOverride overrideWith(std::function<Stream<T>(Ref)> build) const {
        auto d = def_;
        auto b = std::make_shared<const std::function<Stream<T>(Ref)>>(std::move(build));
        return ProviderOverride{d.get(), [d, b](ProviderContainer& c) {
                                    return std::static_pointer_cast<ElementBase>(
                                        std::make_shared<StreamElement<T>>(c, *d, b));
                                }};
    }
    template <class F>
    Selection<StreamProvider, F> select(F f) const {
        return Selection<StreamProvider, F>(*this, std::move(f));
    }

private:
    std::shared_ptr<StreamDef<T>> def_;
};

// An asynchronous notifier: build() answers a Future; state is AsyncValue.
template <class T>
class AsyncNotifier {
public:
    using ValueType = T;
    using State = AsyncValue<T>;
    virtual ~AsyncNotifier() = default;
    virtual Future<T> build() = 0;

    const AsyncValue<T>& state() const { return *element_->peek(); }
    void setState(AsyncValue<T> next) {
        if (element_ && !element_->isDisposed()) element_->setState(std::move(next));
    }
    void setValue(T v) { setState(AsyncValue<T>::data(std::move(v))); }
    bool mounted() const { return element_ && !element_->isDisposed(); }
    Future<T> future() const { return element_->future(); }

protected:
    const Ref& ref() const { return ref_; }

private:
    template <class N>
    friend class AsyncNotifierElement;
    AsyncElement<T>* element_ = nullptr;
    Ref ref_;
};

template <class N>
class AsyncNotifierElement final : public AsyncElement<typename N::ValueType> {
public:
    using T = typename N::ValueType;
    using Factory = std::function<std::shared_ptr<N>()>;
    AsyncNotifierElement(ProviderContainer& c, const ProviderDefBase& d, Factory f)
        : AsyncElement<T>(c, d), factory_(std::move(f)) {}
    ~AsyncNotifierElement() override {
        if (notifier_) notifier_->element_ = nullptr;
    }
    std::shared_ptr<N> notifier() {
        this->ensureBuilt();
        return notifier_;
    }
    void performBuild() override {
        if (!notifier_) {
            notifier_ = factory_();
            notifier_->element_ = this;
        }
        notifier_->ref_ = this->makeRef();
        this->beginLoading();
        std::uint64_t gen = this->generation();
        Future<T> f;
        try {
            f = notifier_->build();
        } catch (...) {
            this->settleError(std::current_exception());
            return;
        }
        std::weak_ptr<ElementBase> weak = this->weak_from_this();
        f.onResult([weak, gen](const T* v, std::exception_ptr e) {
            auto el = std::static_pointer_cast<AsyncNotifierElement>(weak.lock());
            if (!el || el->isDisposed() || el->generation() != gen) return;
            if (e)
                el->settleError(e);
            else
                el->settleValue(*v);
        });
    }

private:
    Factory factory_;
    std::shared_ptr<N> notifier_;
};

template <class N>
struct AsyncNotifierDef final : ProviderDefBase {
    std::function<std::shared_ptr<N>()> factory;
    std::shared_ptr<ElementBase> createElement(ProviderContainer& c) const override {
        return std::make_shared<AsyncNotifierElement<N>>(c, *this, factory);
    }
};

template <class N>
class AsyncNotifierProvider {
public:
    using ValueType = typename N::ValueType;
    using ReadType = AsyncValue<ValueType>;
    using NotifierType = N;
    using ElementType = StateElement<ReadType>;

    explicit AsyncNotifierProvider(std::string name, Lifetime lifetime = Lifetime::autoDispose,
                                   RetryPolicy retry = nullptr)
        : AsyncNotifierProvider(std::move(name), [] { return std::make_shared<N>(); }, lifetime, std::move(retry)) {}
    AsyncNotifierProvider(std::string name, std::function<std::shared_ptr<N>()> factory,
                          Lifetime lifetime = Lifetime::autoDispose, RetryPolicy retry = nullptr)
        : def_(std::make_shared<AsyncNotifierDef<N>>()) {
        def_->name = std::move(name);
        def_->factory = std::move(factory);
        def_->autoDispose = lifetime == Lifetime::autoDispose;
        def_->retry = std::move(retry);
    }
    const ProviderDefBase& def() const { return *def_; }
    const std::string& name() const { return def_->name; }
    ProviderOverride overrideWith(std::function<std::shared_ptr<N>()> factory) const {
        auto d = def_;
        return ProviderOverride{d.get(), [d, factory](ProviderContainer& c) {
                                    return std::static_pointer_cast<ElementBase>(
                                        std::make_shared<AsyncNotifierElement<N>>(c, *d, factory));
                                }};
    }
    template <class F>
    Selection<AsyncNotifierProvider, F> select(F f) const {
        return Selection<AsyncNotifierProvider, F>(*this, std::move(f));
    }
    std::shared_ptr<N> notifierOf(ElementBase& e) const {
        return static_cast<AsyncNotifierElement<N>&>(e).notifier();
    }

private:
    std::shared_ptr<AsyncNotifierDef<N>> def_;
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

// ---------------------------------------------------------------------------
// Families: one provider per argument, compared by value (the argument needs
// operator<). The provider's name carries the argument's text form. A member
// that no container holds and no caller keeps a handle to leaves the family,
// so families keyed by search text or ids do not grow without bound.
template <class Handle, class Arg>
class Family {
public:
    using Maker = std::function<Handle(const Arg&, std::string name)>;
    Family(std::string name, Maker make) : state_(std::make_shared<State>()) {
        state_->name = std::move(name);
        state_->make = std::move(make);
    }
    Handle operator()(const Arg& arg) const {
        auto it = state_->members.find(arg);
        if (it != state_->members.end()) return it->second;
        if (state_->members.size() >= state_->nextSweep) {
            state_->sweep();
            state_->nextSweep = std::max<std::size_t>(64, 2 * state_->members.size());
        }
        Handle h = state_->make(arg, state_->name + "(" + providerArgText(arg) + ")");
        std::weak_ptr<State> weak = state_;
        const_cast<ProviderDefBase&>(h.def()).onElementGone = [weak, arg]() {
            if (auto s = weak.lock()) s->releaseIfUnused(arg);
        };
        state_->members.emplace(arg, h);
        return h;
    }
    const std::string& name() const { return state_->name; }
    // Members currently held (by a container or a caller's handle).
    std::size_t size() const {
        state_->sweep();
        return state_->members.size();
    }
    // Invalidates every member that `c` holds.
    void invalidateAll(ProviderContainer& c) const {
        std::vector<Handle> held;
        for (const auto& [arg, h] : state_->members)
            if (c.exists(h.def())) held.push_back(h);
        for (const auto& h : held) c.invalidate(h.def());
    }

private:
    struct State {
        std::string name;
        Maker make;
        std::map<Arg, Handle> members;
        std::size_t nextSweep = 64;
        static bool unused(const Handle& h) { return h.def().weak_from_this().use_count() <= 1; }
        void releaseIfUnused(const Arg& arg) {
            auto it = members.find(arg);
            if (it != members.end() && unused(it->second)) members.erase(it);
        }
        // Members whose last outside handle went away without an element.
        void sweep() { std::erase_if(members, [](const auto& kv) { return unused(kv.second); }); }
    };
    std::shared_ptr<State> state_;
};

namespace detail {
// One copy of a family's builder, shared by the family and its members: a
// coroutine builder's captures live in it, and a member released while its
// coroutine still runs must not take them along.
template <class F>
std::shared_ptr<const F> shareBuilder(F build) {
    return std::make_shared<const F>(std::move(build));
}
}  // namespace detail

template <class F>
void invalidateFamily(ProviderContainer& c, const F& family) {
    family.invalidateAll(c);
}

template <class T, class Arg>
class ProviderFamily : public Family<Provider<T>, Arg> {
public:
    ProviderFamily(std::string name, std::function<T(Ref, Arg)> build, Lifetime lifetime = Lifetime::autoDispose)
        : Family<Provider<T>, Arg>(std::move(name), [build = detail::shareBuilder(std::move(build)), lifetime](
                                                        const Arg& a, std::string n) {
              return Provider<T>(std::move(n), [build, a](Ref r) { return (*build)(r, a); }, lifetime);
          }) {}
};

template <class T, class Arg>
class FutureProviderFamily : public Family<FutureProvider<T>, Arg> {
public:
    FutureProviderFamily(std::string name, std::function<Future<T>(Ref, Arg)> build,
                         Lifetime lifetime = Lifetime::autoDispose, RetryPolicy retry = nullptr)
        : Family<FutureProvider<T>, Arg>(std::move(name), [build = detail::shareBuilder(std::move(build)), lifetime,
                                                           retry](const Arg& a, std::string n) {
              return FutureProvider<T>(std::move(n), [build, a](Ref r) { return (*build)(r, a); }, lifetime, retry);
          }) {}
};

template <class T, class Arg>
class StreamProviderFamily : public Family<StreamProvider<T>, Arg> {
public:
    StreamProviderFamily(std::string name, std::function<Stream<T>(Ref, Arg)> build,
                         Lifetime lifetime = Lifetime::autoDispose)
        : Family<StreamProvider<T>, Arg>(std::move(name), [build = detail::shareBuilder(std::move(build)), lifetime](
                                                              const Arg& a, std::string n) {
              return StreamProvider<T>(std::move(n), [build, a](Ref r) { return (*build)(r, a); }, lifetime);
          }) {}
};

// N is constructed with the argument.
template <class N, class Arg>
class NotifierProviderFamily : public Family<NotifierProvider<N>, Arg> {
public:
    explicit NotifierProviderFamily(std::string name, Lifetime lifetime = Lifetime::autoDispose)
        : Family<NotifierProvider<N>, Arg>(std::move(name), [lifetime](const Arg& a, std::string n) {
              return NotifierProvider<N>(std::move(n), [a] { return std::make_shared<N>(a); }, lifetime);
          }) {}
};

template <class N, class Arg>
class AsyncNotifierProviderFamily : public Family<AsyncNotifierProvider<N>, Arg> {
public:
    explicit AsyncNotifierProviderFamily(std::string name, Lifetime lifetime = Lifetime::autoDispose,
                                         RetryPolicy retry = nullptr)
        : Family<AsyncNotifierProvider<N>, Arg>(std::move(name), [lifetime, retry](const Arg& a, std::string n) {
              return AsyncNotifierProvider<N>(std::move(n), [a] { return std::make_shared<N>(a); }, lifetime, retry);
          }) {}
};

}  // namespace platform

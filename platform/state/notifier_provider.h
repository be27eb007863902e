#pragma once
// Notifiers: a class that builds its state and changes it, and the settable
// StateProvider made of one.
//
//   inline const StateProvider<bool> fullscreenProvider("fullscreenProvider", [](Ref) { return false; },
//                                                       Lifetime::kept);
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/state/provider.h"

namespace platform {

// A notifier belongs to one build of its element: a rebuild, and the end of
// the session scope, make a new one. A coroutine of an earlier build finds
// mounted() false after its awaits, and its setState does nothing.
template <class S>
class Notifier {
public:
    using State = S;
    virtual ~Notifier() = default;
    virtual S build() = 0;

    const S& state() const {
        StateElement<S>* e = live();
        if (!e || !e->peek()) throw std::logic_error("notifier state read while it has none");
        return *e->peek();
    }
    void setState(S next) {
        if (mounted()) element_->setState(std::move(next));
    }
    template <class F>
    void update(F f) {
        setState(f(state()));
    }
    // True while this notifier's build is the element's current one.
    bool mounted() const {
        StateElement<S>* e = live();
        return e && !e->isDisposed() && e->generation() == builtIn_;
    }

protected:
    const Ref& ref() const { return ref_; }

private:
    template <class N>
    friend class NotifierElement;
    StateElement<S>* live() const { return element_ && !elementHold_.expired() ? element_ : nullptr; }
    StateElement<S>* element_ = nullptr;
    std::weak_ptr<ElementBase> elementHold_;
    std::uint64_t builtIn_ = 0;
    Ref ref_;
};

template <class N>
class NotifierElement final : public StateElement<typename N::State> {
public:
    using Factory = std::function<std::shared_ptr<N>()>;
    NotifierElement(ProviderContainer& c, const ProviderDefBase& d, Factory f)
        : StateElement<typename N::State>(c, d), factory_(std::move(f)) {}
    std::shared_ptr<N> notifier() {
        this->ensureBuilt();
        return notifier_;
    }
    void performBuild() override {
        notifier_ = factory_();
        // Through the base: a notifier's own members may share these names.
        Notifier<typename N::State>& base = *notifier_;
        base.element_ = this;
        base.elementHold_ = this->weak_from_this();
        base.builtIn_ = this->generation();
        base.ref_ = this->makeRef();
        try {
            this->setState(notifier_->build());
        } catch (...) {
            this->setError(std::current_exception());
        }
    }
    void discardState() override {
        StateElement<typename N::State>::discardState();
        notifier_.reset();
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

}  // namespace platform

#pragma once
// An asynchronous notifier: a class whose build() answers a Future and that
// changes its AsyncValue state afterwards.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/async/future.h"
#include "platform/state/async_element.h"
#include "platform/state/provider.h"

namespace platform {

// An asynchronous notifier: build() answers a Future; state is AsyncValue.
// As with Notifier, each build of the element has its own notifier, and one
// of an earlier build (or of an ended session scope) answers mounted() false.
template <class T>
class AsyncNotifier {
public:
    using ValueType = T;
    using State = AsyncValue<T>;
    virtual ~AsyncNotifier() = default;
    virtual Future<T> build() = 0;

    const AsyncValue<T>& state() const {
        AsyncElement<T>* e = live();
        if (!e || !e->peek()) throw std::logic_error("notifier state read while it has none");
        return *e->peek();
    }
    void setState(AsyncValue<T> next) {
        if (mounted()) element_->setState(std::move(next));
    }
    void setValue(T v) { setState(AsyncValue<T>::data(std::move(v))); }
    // True while this notifier's build is the element's current one.
    bool mounted() const {
        AsyncElement<T>* e = live();
        return e && !e->isDisposed() && e->generation() == builtIn_;
    }
    Future<T> future() const {
        AsyncElement<T>* e = live();
        if (!e) return Future<T>::failed(std::make_exception_ptr(std::logic_error("notifier released")));
        return e->future();
    }

protected:
    const Ref& ref() const { return ref_; }

private:
    template <class N>
    friend class AsyncNotifierElement;
    AsyncElement<T>* live() const { return element_ && !elementHold_.expired() ? element_ : nullptr; }
    AsyncElement<T>* element_ = nullptr;
    std::weak_ptr<ElementBase> elementHold_;
    std::uint64_t builtIn_ = 0;
    Ref ref_;
};

template <class N>
class AsyncNotifierElement final : public AsyncElement<typename N::ValueType> {
public:
    using T = typename N::ValueType;
    using Factory = std::function<std::shared_ptr<N>()>;
    AsyncNotifierElement(ProviderContainer& c, const ProviderDefBase& d, Factory f)
        : AsyncElement<T>(c, d), factory_(std::move(f)) {}
    std::shared_ptr<N> notifier() {
        this->ensureBuilt();
        return notifier_;
    }
    void performBuild() override {
        notifier_ = factory_();
        // Through the base: a notifier's own members may share these names.
        AsyncNotifier<T>& base = *notifier_;
        base.element_ = this;
        base.elementHold_ = this->weak_from_this();
        base.builtIn_ = this->generation();
        base.ref_ = this->makeRef();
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
    void discardState() override {
        AsyncElement<T>::discardState();
        notifier_.reset();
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

}  // namespace platform

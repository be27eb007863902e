#pragma once
// A provider whose builder answers a Future; its state is an AsyncValue.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/async/future.h"
#include "platform/state/async_element.h"
#include "platform/state/provider.h"

namespace platform {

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

}  // namespace platform

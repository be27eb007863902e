#pragma once
// A provider whose builder answers a Stream; its state is an AsyncValue of the
// latest event.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/async/stream.h"
#include "platform/state/async_element.h"
#include "platform/state/provider.h"

namespace platform {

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

}  // namespace platform

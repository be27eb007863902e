#pragma once
// Move-only callables: tasks may own coroutine handles and promises.
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

template <class Sig>
class UniqueFunction;

template <class R, class... Args>
class UniqueFunction<R(Args...)> {
    // A callable of a few pointers (a continuation resuming a frame, a task
    // holding a state and a context) is kept in place: most of the loop's
    // tasks and a future's continuations then cost no allocation.
    static constexpr std::size_t inlineSize = 4 * sizeof(void*);
    template <class F>
    static constexpr bool fitsInline = sizeof(F) <= inlineSize && alignof(F) <= alignof(std::max_align_t) &&
                                       std::is_nothrow_move_constructible_v<F>;

public:
    UniqueFunction() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, UniqueFunction> &&
                                                std::is_invocable_v<std::decay_t<F>&, Args...>>>
    UniqueFunction(F&& f) {  // NOLINT(google-explicit-constructor)
        using D = std::decay_t<F>;
        if constexpr (fitsInline<D>) {
            ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
            ops_ = &inlineOps<D>;
        } else {
            *reinterpret_cast<D**>(storage_) = new D(std::forward<F>(f));
            ops_ = &heapOps<D>;
        }
    }

    UniqueFunction(UniqueFunction&& o) noexcept : ops_(o.ops_) {
        if (ops_) {
            ops_->move(o.storage_, storage_);
            o.ops_ = nullptr;
        }
    }
    UniqueFunction& operator=(UniqueFunction&& o) noexcept {
        if (this != &o) {
            reset();
            if (o.ops_) {
                o.ops_->move(o.storage_, storage_);
                ops_ = std::exchange(o.ops_, nullptr);
            }
        }
        return *this;
    }
    ~UniqueFunction() { reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    R operator()(Args... args) { return ops_->call(storage_, std::forward<Args>(args)...); }

private:
    struct Ops {
        R (*call)(void* storage, Args&&... args);
        // Moves the callable from one storage into another and ends the first.
        void (*move)(void* from, void* to) noexcept;
        void (*destroy)(void* storage) noexcept;
    };
    template <class D>
    static constexpr Ops inlineOps{
        [](void* s, Args&&... args) -> R { return (*static_cast<D*>(s))(std::forward<Args>(args)...); },
        [](void* from, void* to) noexcept {
            D* f = static_cast<D*>(from);
            ::new (to) D(std::move(*f));
            f->~D();
        },
        [](void* s) noexcept { static_cast<D*>(s)->~D(); },
    };
    template <class D>
    static constexpr Ops heapOps{
        [](void* s, Args&&... args) -> R { return (**static_cast<D**>(s))(std::forward<Args>(args)...); },
        [](void* from, void* to) noexcept { *static_cast<D**>(to) = *static_cast<D**>(from); },
        [](void* s) noexcept { delete *static_cast<D**>(s); },
    };

    void reset() {
        if (ops_) std::exchange(ops_, nullptr)->destroy(storage_);
    }

    alignas(std::max_align_t) unsigned char storage_[inlineSize];
    const Ops* ops_ = nullptr;
};

using Task = UniqueFunction<void()>;

}  // namespace platform

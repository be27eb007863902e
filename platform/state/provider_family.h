#pragma once
// Families: one provider per argument, of any kind.
//
//   inline const FutureProviderFamily<User, std::string> userProvider("userProvider",
//       [](Ref ref, std::string id) -> Future<User> { ... });
//
// A family of a kind other than the plain one needs that kind's header too
// (future_provider.h for FutureProviderFamily, and so on).
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/state/provider.h"
#include "platform/state/provider_types.h"

namespace platform {

// The builders' answers, named in the families' constructors.
template <class T>
class Future;
template <class T>
class Stream;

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
        auto& def = const_cast<ProviderDefBase&>(h.def());
        def.familyName = state_->name;
        def.onElementGone = [weak, arg]() {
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

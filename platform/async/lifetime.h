#pragma once
// The one lifetime type for callbacks and coroutines of widgets and
// controllers: a member (declared last, so it goes first) that hands out
// tokens. A callback wrapped by guard() does nothing once its owner is gone;
// a coroutine checks its token after every co_await:
//
//   auto alive = lifetime_.token();
//   auto pending = repository->load(id);
//   auto value = co_await std::move(pending);
//   if (!alive) co_return;
#include <memory>
#include <utility>

namespace platform {

class WidgetLifetime {
    struct Flag {};

public:
    class Token {
    public:
        Token() = default;
        bool alive() const { return !flag_.expired(); }
        explicit operator bool() const { return alive(); }

    private:
        friend class WidgetLifetime;
        explicit Token(std::weak_ptr<const Flag> f) : flag_(std::move(f)) {}
        std::weak_ptr<const Flag> flag_;
    };

    WidgetLifetime() : flag_(std::make_shared<const Flag>()) {}
    WidgetLifetime(const WidgetLifetime&) = delete;
    WidgetLifetime& operator=(const WidgetLifetime&) = delete;
    ~WidgetLifetime() = default;

    Token token() const { return Token(flag_); }
    // Ends every token early (the owner is being torn down).
    void end() { flag_.reset(); }
    // Ends the tokens handed out so far and starts handing out new ones (the
    // owner starts over, as a controller rebuilt in place does).
    void renew() { flag_ = std::make_shared<const Flag>(); }
    bool alive() const { return flag_ != nullptr; }

    // `f` wrapped so that it runs only while the owner lives.
    template <class F>
    auto guard(F f) const {
        return [t = token(), f = std::move(f)](auto&&... args) mutable {
            if (t.alive()) f(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<const Flag> flag_;
};

}  // namespace platform

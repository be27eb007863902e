#pragma once
// What a Back action (Escape, Alt+Left, the back control) does.
//
// In order: handlers that took priority (newest first; one that answers true
// has handled it); then the pop scopes of the page on top (newest first; a
// scope that refuses the pop gets onPopRefused and the action ends); then the
// router pops the top page when it can.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/lifetime.h"

namespace platform {

class Router;

class BackDispatcher {
public:
    // Removes what it registered when closed or destroyed.
    class Registration {
    public:
        Registration() = default;
        explicit Registration(std::function<void()> close) : close_(std::make_shared<Closer>(std::move(close))) {}
        void close() {
            if (close_) close_->run();
        }
        bool isActive() const { return close_ && close_->fn; }

    private:
        struct Closer {
            explicit Closer(std::function<void()> f) : fn(std::move(f)) {}
            ~Closer() { run(); }
            void run() {
                if (auto f = std::move(fn)) {
                    fn = nullptr;
                    f();
                }
            }
            std::function<void()> fn;
        };
        std::shared_ptr<Closer> close_;
    };

    explicit BackDispatcher(Router& router) : router_(&router) {}

    // A handler that sees Back before the pages do (a gate in front of the app).
    [[nodiscard]] Registration takePriority(std::function<bool()> handler);

    // A pop scope of the page `pageKey`: while canPop() answers false, Back on
    // that page does not pop it and onPopRefused() runs instead.
    [[nodiscard]] Registration addPopScope(std::string pageKey, std::function<bool()> canPop,
                                           std::function<void()> onPopRefused);

    // Runs a Back action; true when something handled it.
    bool handleBack();

private:
    struct Priority {
        std::uint64_t id;
        std::function<bool()> handler;
    };
    struct Scope {
        std::uint64_t id;
        std::string pageKey;
        std::function<bool()> canPop;
        std::function<void()> onPopRefused;
    };
    Router* router_;
    std::uint64_t nextId_ = 1;
    std::vector<Priority> priorities_;
    std::vector<Scope> scopes_;
    WidgetLifetime lifetime_;

public:
    ~BackDispatcher() { lifetime_.end(); }
    BackDispatcher(const BackDispatcher&) = delete;
    BackDispatcher& operator=(const BackDispatcher&) = delete;
};

}  // namespace platform

#pragma once
// Whole pages shown instead of a feature's own when there is nothing to
// show: a dead end (and the not-found page), a failure and loading.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/router/route.h"

namespace quorvane {

class MEmptyState;
class MButton;
class PageBar;

class DeadEndScreen : public Gtk::Box {
public:
    struct Params {
        std::string title{};
        std::string message{};
        std::string icon{};
        std::optional<std::string> actionLabel{};  // "Go home" when absent
        std::function<void()> onAction{};          // going home when absent
    };
    explicit DeadEndScreen(Params params);

    static bool canGoBack(Gtk::Widget& context);
    static void goBack(Gtk::Widget& context);
    static void goHome(Gtk::Widget& context);
    static void leave(Gtk::Widget& context);

    PageBar* bar() const { return bar_; }
    MEmptyState* state() const { return state_; }

private:
    void build();
    Params params_;
    PageBar* bar_ = nullptr;
    MEmptyState* state_ = nullptr;
    Gtk::Box* body_ = nullptr;
};

// "Page not found".
Gtk::Widget* makeNotFoundPage();
// The route "/not-found" named "not-found".
std::vector<platform::GoRoute> notFoundRoutes();

class ErrorScreen : public Gtk::Box {
public:
    struct Params {
        std::function<void()> onRetry{};
        std::exception_ptr error{};
        std::string title{};
    };
    explicit ErrorScreen(Params params);
    // A new configuration; logged when its error is another object.
    void update(Params params);
    MButton* retryButton() const { return retry_; }
    MButton* backButton() const { return back_; }
    MButton* homeButton() const { return home_; }

private:
    void build();
    Params params_;
    Gtk::Box* column_ = nullptr;
    MButton* retry_ = nullptr;
    MButton* back_ = nullptr;
    MButton* home_ = nullptr;
};

// Five bars rising and falling one after another, one cycle in 1200 ms.
class WaveIndicator : public Gtk::DrawingArea {
public:
    explicit WaveIndicator(int size = 50);
    ~WaveIndicator() override;
    // The bar heights (0..1) at `ms` into the cycle.
    static std::vector<double> barHeights(double ms);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    guint tick_ = 0;
    gint64 start_ = 0;
};

class LoadingScreen : public Gtk::Box {
public:
    LoadingScreen(std::optional<std::string> title = std::nullopt, std::optional<std::string> subtitle = std::nullopt);
};

}  // namespace quorvane

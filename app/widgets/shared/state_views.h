#pragma once
// What a feature puts in place of a list or a page body when there is
// nothing to show or loading failed.
#include <gtkmm/box.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/utils/edge_insets.h"
#include "platform/ui/window_size_watch.h"

namespace quorvane {

class MButton;
class MErrorState;

// The compact design-system empty state, with no action.
class EmptyStateView : public Gtk::Box {
public:
    struct Params {
        std::string title{};
        std::optional<std::string> message{};
        std::optional<std::string> icon{};
        double iconSize = 48;
        EdgeInsets insets = EdgeInsets::all(24);
    };
    explicit EmptyStateView(Params params);
};

// A larger empty page with an illustration or header icon and up to two
// buttons; at least 60 % of the window's height.
class EmptyViewWithAction : public Gtk::Box {
public:
    struct Params {
        std::string title{};
        std::string message{};
        std::optional<std::string> primaryLabel{};
        std::optional<std::string> secondaryLabel{};
        std::function<void()> onPrimary{};
        std::function<void()> onSecondary{};
        std::string primaryIcon = "add";
        std::optional<std::string> headerIcon{};
        Gtk::Widget* illustration = nullptr;  // managed; replaces the header icon
    };
    explicit EmptyViewWithAction(Params params);
    ~EmptyViewWithAction() override;
    MButton* primaryButton() const { return primary_; }
    MButton* secondaryButton() const { return secondary_; }
    Gtk::Widget* headerIcon() const { return header_; }

protected:
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

private:
    int windowShare() const;
    MButton* primary_ = nullptr;
    MButton* secondary_ = nullptr;
    Gtk::Widget* header_ = nullptr;
    int lastWindowHeight_ = 0;
    std::unique_ptr<platform::WindowSizeWatch> windowWatch_;
};

// The design-system error state with the failure's words; logs each new
// error object once.
class ErrorStateView : public Gtk::Box {
public:
    struct Params {
        std::string title{};
        std::exception_ptr error{};
        std::function<void()> onRetry{};
        std::string retryLabel = "Retry";
        std::string icon = "error_outline";
        std::function<void()> onBack{};
    };
    explicit ErrorStateView(Params params);
    // A new configuration: rebuilt, and logged when its error is another object.
    void update(Params params);
    MErrorState* state() const { return state_; }

private:
    void build();
    Params params_;
    MErrorState* state_ = nullptr;
};

}  // namespace quorvane

#pragma once
// The empty, failed and loading states of screens.
#include <gtkmm/box.h>
#include <gtkmm/spinner.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "app/utils/edge_insets.h"
#include "app/widgets/quorvane/m_button.h"

namespace quorvane {

class MEmptyState : public Gtk::Box {
public:
    struct Params {
        std::string title{};
        std::optional<std::string> message{};
        std::optional<std::string> icon{};
        std::optional<std::string> actionLabel{};  // needed whenever onAction is given
        std::function<void()> onAction{};
        std::string actionKey{};
        std::optional<std::string> secondaryLabel{};  // needed whenever onSecondary is given
        std::function<void()> onSecondary{};
        bool compact = false;
        std::optional<double> iconSize{};
        std::optional<EdgeInsets> padding{};
    };
    explicit MEmptyState(Params params);
    // Throws std::invalid_argument for an action without its label.
    static void check(const Params& params);
    MButton* actionButton() const { return action_; }
    MButton* secondaryButton() const { return secondary_; }

private:
    MButton* action_ = nullptr;
    MButton* secondary_ = nullptr;
};

class MErrorState : public Gtk::Box {
public:
    struct Params {
        std::string title{};
        std::optional<std::string> message{};
        std::exception_ptr error{};
        std::function<void()> onRetry{};  // none: the retry button is disabled
        std::string retryLabel = "Retry";
        std::optional<MButton::Params> secondaryAction{};
        std::string icon = "error_outline";
        bool compact = false;
    };
    explicit MErrorState(Params params);
    // How a failure becomes the words a member reads: the application
    // installs the failure texts (m_error_state_messages.cpp). Without a
    // resolver, an error alone shows no message.
    using UserMessage = std::function<std::optional<std::string>(std::exception_ptr)>;
    static void setUserMessageResolver(UserMessage resolver);
    // The message line shown, if any.
    const std::optional<std::string>& shownMessage() const { return message_; }
    MButton* retryButton() const { return retry_; }

private:
    std::optional<std::string> message_;
    MButton* retry_ = nullptr;
};

class MInlineError : public Gtk::Box {
public:
    MInlineError(const std::string& message, std::function<void()> onRetry = nullptr);
    MButton* retryButton() const { return retry_; }

private:
    MButton* retry_ = nullptr;
};

// A started spinner centred in the room it is given, named for screen
// readers by what is loading; `size` 0 keeps the spinner's own size.
Gtk::Spinner* mLoadingSpinner(const std::string& accessibleName, int size = 32);

class MLoadingState : public Gtk::Box {
public:
    MLoadingState(const std::string& label, int rows);
    // The widths of the second bar of each row.
    const std::vector<int>& secondBarWidths() const { return widths_; }

private:
    std::vector<int> widths_;
};

}  // namespace quorvane

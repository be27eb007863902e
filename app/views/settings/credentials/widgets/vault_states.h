#pragma once
// What every vault screen shares: its notices, the delete question, the
// unavailable test, the panels of a failed load and of a vault not yet
// switched on, and the small status chip.
#include <gtkmm/box.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace Gtk {
class Widget;
}

namespace quorvane {

// A plain notice on the messenger above `context`; nothing without one.
void showVaultSnack(Gtk::Widget& context, const std::string& message);
// True only when the member pressed Delete.
platform::Future<bool> confirmVaultDelete(Gtk::Widget& context, const std::string& message, const std::string& title);
// A vault error whose vault is switched off or not there yet.
bool isVaultUnavailable(const std::exception_ptr& error);
// The vault error's message, else "Something went wrong. Please try again.".
std::string vaultErrorText(const std::exception_ptr& error);

class VaultUnavailableState : public Gtk::Box {
public:
    VaultUnavailableState();
};

// The failed load's message with "Retry"; the unavailable panel instead, without
// a retry, when the vault is not there.
class VaultErrorState : public Gtk::Box {
public:
    VaultErrorState(std::exception_ptr error, std::function<void()> onRetry);
    bool showsUnavailable() const { return unavailable_; }
    Gtk::Button* retryButton() const { return retry_; }
    const std::string& shownMessage() const { return message_; }

private:
    bool unavailable_ = false;
    Gtk::Button* retry_ = nullptr;
    std::string message_;
};

// A pill: an optional icon, then the label, in the given colours
// (CSS colour text, such as "#b3261e").
class SmallChip : public Gtk::Box {
public:
    SmallChip(const std::string& label, const std::string& background, const std::string& foreground,
              std::optional<std::string> icon = std::nullopt);
};

}  // namespace quorvane

#pragma once
// What every vault screen shares: its notices, the delete question, the
// unavailable test, the panels of a failed load and of a vault not yet
// switched on, and the small status chip.
#include <gtkmm/box.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/config/theme/color.h"
#include "app/models/credential_vault/vault_records.h"
#include "platform/async/future.h"

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace quorvane {

// A plain notice on the messenger above `context`; nothing without one.
void showVaultSnack(Gtk::Widget& context, const std::string& message);
// True only when the member pressed Delete.
platform::Future<bool> confirmVaultDelete(Gtk::Widget& context, const std::string& message, const std::string& title);
// A vault error whose vault is switched off or not there yet.
bool isVaultUnavailable(const std::exception_ptr& error);
// The vault error's message, else "Something went wrong. Please try again.".
std::string vaultErrorText(const std::exception_ptr& error);
// Today on this machine's calendar.
platform::CivilDate vaultLocalToday();

// A wrapped, start-aligned line of plain text with the style class.
Gtk::Label* vaultLine(const std::string& text, const char* styleClass);
// The started spinner of a screen still loading, centred, named "Loading".
Gtk::Widget* vaultLoadingSpinner();
// Packs `column` into `into` to fill it and scroll up and down, from the
// top and at most `maxWidth` wide.
void packVaultScrolledColumn(Gtk::Box& into, Gtk::Widget* column, double maxWidth);

// Paints `widget`'s text in the first of the theme's named colours that the
// theme defines, else `fallback`; again whenever the theme changes.
void paintVaultText(Gtk::Widget& widget, std::vector<std::string> names, Color fallback);
// The design's warning text, else the theme's tertiary, else its secondary.
void paintVaultWarning(Gtk::Widget& widget);
// The design's success text, else the theme's primary.
void paintVaultSuccess(Gtk::Widget& widget);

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

// The expiry status's label on its colour: expired on the error container,
// expiring on the tertiary one, valid on the primary one, none on the
// neutral surface.
class ExpiryStatusChip : public SmallChip {
public:
    explicit ExpiryStatusChip(ExpiryStatus status);
};

}  // namespace quorvane

#pragma once
// One credential in full: its fields, expiry, the number masked until its
// owner asks to see it, how it was verified and its document; from here it
// is opened, given a document, edited or deleted. The full number lives
// only in this page, masked again on every load and whenever the page
// leaves the screen.
#include <gtkmm/box.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "app/models/credential_vault/vault_records.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace Gtk {
class Button;
}

namespace quorvane {

class PageBar;

// The number row's text: the full number while shown, else the masked
// one, "••••" for a number without a mask, "-" for none.
std::string credentialNumberText(const VaultCredentialDetail& detail, bool shown);

class CredentialDetailPage : public Gtk::Box {
public:
    using Upload = std::function<platform::Future<std::optional<VaultDocument>>(
        Gtk::Widget& context, const std::string& proposedTitle, const std::string& heading)>;
    struct Hooks {
        // Opens the edit form; true when it saved.
        std::function<platform::Future<bool>(const std::string& credentialId)> edit;
        // Leaves the page without a result.
        std::function<void()> pop;
        // The document dialog; the vault's own when empty.
        Upload upload;
        // Opens a stored document; the vault's own when empty.
        std::function<void(Gtk::Widget& context, const std::string& documentId)> openDocument;
    };
    CredentialDetailPage(platform::ProviderContainer& container, std::string credentialId, Hooks hooks);
    ~CredentialDetailPage() override;

    // "loading", "error" or "data".
    const std::string& shownState() const { return state_; }
    bool numberShown() const { return numberShown_; }
    bool busy() const { return busy_; }
    const std::string& lastNotice() const { return lastNotice_; }
    Gtk::Button* numberToggle() const { return toggle_; }
    Gtk::Button* attachButton() const { return attach_; }
    Gtk::Button* editButton() const { return edit_; }
    Gtk::Button* deleteButton() const { return delete_; }
    Gtk::Button* viewButton() const { return view_; }

    void load();
    void toggleNumber();
    void attach();
    void edit();
    void remove();

protected:
    void on_unmap() override;

private:
    void render();
    void renderBar();
    void notice(const std::string& text);
    void forgetNumber();

    platform::ProviderContainer& container_;
    std::string id_;
    Hooks hooks_;
    platform::WidgetLifetime lifetime_;
    platform::ProviderSubscription catalogWatch_;
    std::optional<VaultCredentialDetail> detail_;
    std::exception_ptr error_;
    bool loading_ = true;
    bool numberShown_ = false;
    bool busy_ = false;
    std::string state_;
    std::string lastNotice_;
    PageBar* bar_ = nullptr;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Button* toggle_ = nullptr;
    Gtk::Button* attach_ = nullptr;
    Gtk::Button* edit_ = nullptr;
    Gtk::Button* delete_ = nullptr;
    Gtk::Button* view_ = nullptr;
};

}  // namespace quorvane

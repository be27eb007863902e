#include "app/views/settings/credentials/widgets/vault_states.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/config/theme/theme_style.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/best_effort.h"
#include "platform/async/errors.h"
#include "platform/ui/dialogs.h"
#include "platform/time/clock.h"

namespace quorvane {

namespace {

constexpr const char* kSomethingWentWrong = "Something went wrong. Please try again.";

// Server text as plain text, wrapped, centred.
Gtk::Label* centredText(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(text);
    label->set_use_markup(false);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_max_width_chars(48);
    label->get_style_context()->add_class(styleClass);
    return label;
}

}  // namespace

void showVaultSnack(Gtk::Widget& context, const std::string& message) {
    WidgetSnackBarContext snack(context);
    if (SnackBarHost* host = snack.nearestSnackBarMessenger()) host->showSnackBar(SnackBarRequest{.message = message});
}

platform::Future<bool> confirmVaultDelete(Gtk::Widget& context, const std::string& message, const std::string& title) {
    platform::ConfirmationOptions options;
    options.title = title;
    options.message = message;
    options.confirmLabel = "Delete";
    options.cancelLabel = "Cancel";
    options.destructive = true;
    return platform::showConfirmationDialog(context, std::move(options));
}

bool isVaultUnavailable(const std::exception_ptr& error) {
    const auto* e = platform::errorAs<CredentialVaultException>(error);
    return e && e->isUnavailable();
}

std::string vaultErrorText(const std::exception_ptr& error) {
    const auto* e = platform::errorAs<CredentialVaultException>(error);
    return e ? e->message : std::string(kSomethingWentWrong);
}

Gtk::Label* vaultLine(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Widget* vaultLoadingSpinner() { return mLoadingSpinner("Loading", 0); }

void packVaultScrolledColumn(Gtk::Box& into, Gtk::Widget* column, double maxWidth) {
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->set_vexpand(true);
    auto* width = Gtk::make_managed<MPageWidth>(maxWidth, column);
    width->set_valign(Gtk::ALIGN_START);
    scrolled->add(*width);
    into.pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);
}

void paintVaultText(Gtk::Widget& widget, std::vector<std::string> names, Color fallback) {
    auto provider = Gtk::CssProvider::create();
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
    auto last = std::make_shared<std::string>();
    auto paint = [&widget, provider, names = std::move(names), fallback, last] {
        Color colour = fallback;
        for (auto it = names.rbegin(); it != names.rend(); ++it) colour = AppColorsContext::namedColor(widget, *it, colour);
        const std::string css = "* { color: " + colour.css() + "; }";
        // Loading restyles the widget: only a new colour loads again.
        if (css == *last) return;
        *last = css;
        platform::bestEffort("vault text colour", [&] { provider->load_from_data(css); });
    };
    paint();
    widget.signal_style_updated().connect(paint);
}

void paintVaultWarning(Gtk::Widget& widget) {
    paintVaultText(widget, {"app_warning_text", "tertiary", "secondary"}, Color(0xFFA34A06));
}

void paintVaultSuccess(Gtk::Widget& widget) { paintVaultText(widget, {"app_success_text", "primary"}, Color(0xFF2E7D32)); }

VaultUnavailableState::VaultUnavailableState() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("credentialVault.unavailable");
    a11y::setKey(*this, "credentialVault.unavailable");
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_CENTER);
    set_spacing(12);
    property_margin() = 24;
    auto* icon = Gtk::make_managed<MIcon>("verified_user", 56);
    icon->get_style_context()->add_class("state-icon");
    pack_start(*icon, Gtk::PACK_SHRINK);
    const std::string title = "Credentials & CE are not available yet";
    const std::string body =
        "Your license, DEA, and CE tracking will appear here once it is turned on for your account.";
    pack_start(*centredText(title, "text-title-large"), Gtk::PACK_SHRINK);
    auto* message = centredText(body, "text-body-medium");
    message->get_style_context()->add_class("state-message");
    pack_start(*message, Gtk::PACK_SHRINK);
    show_all_children();
    a11y::setRole(*this, ATK_ROLE_PANEL);
    a11y::setName(*this, title + ". " + body);
}

VaultErrorState::VaultErrorState(std::exception_ptr error, std::function<void()> onRetry)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("vault-error-state");
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_CENTER);
    if (isVaultUnavailable(error)) {
        unavailable_ = true;
        auto* panel = Gtk::make_managed<VaultUnavailableState>();
        pack_start(*panel, Gtk::PACK_EXPAND_WIDGET);
        show_all_children();
        return;
    }
    message_ = vaultErrorText(error);
    set_spacing(16);
    property_margin() = 24;
    pack_start(*centredText(message_, "text-body-large"), Gtk::PACK_SHRINK);
    auto* retry = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Retry", .onPressed = std::move(onRetry), .variant = MButtonVariant::secondary, .key = "vault-retry"});
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry_ = retry;
    pack_start(*retry, Gtk::PACK_SHRINK);
    show_all_children();
    a11y::setRole(*this, ATK_ROLE_PANEL);
    a11y::setName(*this, message_);
}

SmallChip::SmallChip(const std::string& label, const std::string& background, const std::string& foreground,
                     std::optional<std::string> icon)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
    get_style_context()->add_class("vault-small-chip");
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    auto css = Gtk::CssProvider::create();
    // An unreadable colour keeps the theme's.
    platform::bestEffort("SmallChip colours", [&] {
        css->load_from_data(".vault-small-chip { background-color: " + background + "; color: " + foreground +
                            "; } .vault-small-chip label { color: " + foreground + "; }");
        get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    });
    if (icon) {
        auto* glyph = Gtk::make_managed<MIcon>(*icon, 14);
        glyph->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        pack_start(*glyph, Gtk::PACK_SHRINK);
    }
    auto* text = Gtk::make_managed<Gtk::Label>();
    text->set_text(label);
    text->get_style_context()->add_class("text-label-small");
    text->get_style_context()->add_class("vault-small-chip-label");
    text->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    pack_start(*text, Gtk::PACK_SHRINK);
    show_all_children();
}

namespace {

std::pair<std::string, std::string> expiryColours(ExpiryStatus status) {
    switch (status) {
        case ExpiryStatus::expired: return {"@error_container", "@on_error_container"};
        case ExpiryStatus::expiring: return {"@tertiary_container", "@on_tertiary_container"};
        case ExpiryStatus::valid: return {"@primary_container", "@on_primary_container"};
        case ExpiryStatus::noExpiry: break;
    }
    return {"@surface_container_highest", "@on_surface_variant"};
}

}  // namespace

ExpiryStatusChip::ExpiryStatusChip(ExpiryStatus status)
    : SmallChip(expiryStatusLabel(status), expiryColours(status).first, expiryColours(status).second) {
    set_name("credentialVault.expiryChip");
}

platform::CivilDate vaultLocalToday() { return platform::Clock::system().now().toLocal().date(); }

}  // namespace quorvane

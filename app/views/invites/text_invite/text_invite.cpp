#include "app/views/invites/text_invite/text_invite.h"

#include <gtkmm/image.h>
#include <atkmm/object.h>
#include <gtkmm/label.h>

#include <memory>

#include "app/api/endpoints.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/models/user/user_model.h"
#include "app/providers/user/user_lookups.h"
#include "app/utils/phone_e164.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/base/ascii.h"
#include "platform/router/uri.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

constexpr std::chrono::milliseconds kTextInviteNoticeFor{4000};

std::optional<std::string> textInviteTrimmed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string trimmed = platform::asciiTrim(*text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// Whether `widget` is still on screen after a wait: false once it is taken
// off (unmapped, which a shown widget also is when it goes).
class TextInviteShown {
public:
    explicit TextInviteShown(Gtk::Widget& widget) : shown_(std::make_shared<bool>(widget.get_mapped())) {
        connection_ = widget.signal_unmap().connect([shown = shown_] { *shown = false; });
    }
    ~TextInviteShown() { connection_.disconnect(); }
    TextInviteShown(const TextInviteShown&) = delete;
    TextInviteShown& operator=(const TextInviteShown&) = delete;
    bool operator*() const { return *shown_; }

private:
    std::shared_ptr<bool> shown_;
    sigc::connection connection_;
};

std::optional<std::string> textInviteMetadataText(const InviteModel& invite, const char* key) {
    if (!invite.metadata || !invite.metadata->is_object()) return std::nullopt;
    auto it = invite.metadata->find(key);
    if (it == invite.metadata->end() || !it->is_string()) return std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    if (platform::asciiTrim(text).empty()) return std::nullopt;
    return text;
}

Gtk::Widget* textInviteIcon(const char* name, int size) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(name, Gtk::ICON_SIZE_BUTTON);
    image->set_pixel_size(size);
    return image;
}

Gtk::Button* textInviteButton(const char* icon, const std::string& label, const char* key, const char* styleClass) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_CENTER);
    row->pack_start(*textInviteIcon(icon, 18), Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    button->add(*row);
    button->set_name(key);
    button->set_size_request(-1, 48);
    button->set_hexpand(true);
    button->get_style_context()->add_class(styleClass);
    return button;
}

}  // namespace

std::optional<std::string> TextInviteTarget::phoneE164() const { return PhoneE164::normalize(phone); }

TextInviteTarget TextInviteTarget::fromInvite(const InviteModel& invite, std::optional<std::string> spaceName) {
    TextInviteTarget target;
    target.inviteId = invite.id.value_or("");
    target.phone = textInviteMetadataText(invite, "phone");
    target.firstName = textInviteMetadataText(invite, "firstName");
    target.email = invite.email;
    target.spaceName = std::move(spaceName);
    return target;
}

std::string TextInvite::inviteLink(const std::string& inviteId) { return inviteLink(Endpoints::appBaseUrl(), inviteId); }

std::string TextInvite::inviteLink(const std::string& appBaseUrl, const std::string& inviteId) {
    std::string base = appBaseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/invite/" + platform::encodeComponent(inviteId);
}

std::string TextInvite::messageBody(const std::optional<std::string>& recipientFirstName,
                                    const std::optional<std::string>& inviterFirstName, const std::string& link,
                                    const std::optional<std::string>& spaceName) {
    const auto recipient = textInviteTrimmed(recipientFirstName);
    const auto inviter = textInviteTrimmed(inviterFirstName);
    const auto space = textInviteTrimmed(spaceName);
    const std::string greeting = recipient ? "Hey " + *recipient : "Hi";
    const std::string opening = inviter ? greeting + ", it's " + *inviter + "." : greeting + "!";
    std::string destination = "Quorvane";
    if (space) {
        const std::string lower = platform::asciiLower(*space);
        const bool endsWithSpace = lower.size() >= 5 && lower.compare(lower.size() - 5, 5, "space") == 0;
        destination = endsWithSpace ? "the " + *space + " on Quorvane" : "the " + *space + " space on Quorvane";
    }
    return opening + " I'm inviting you to " + destination + ": " + link;
}

std::string TextInvite::smsUri(const std::string& body, const std::optional<std::string>& phone) {
    return "sms:" + PhoneE164::normalize(phone).value_or("") + "?body=" + platform::encodeComponent(body);
}

const platform::Provider<std::optional<std::string>> textInviteInviterFirstNameProvider(
    "textInviteInviterFirstNameProvider", [](platform::Ref ref) -> std::optional<std::string> {
        const std::optional<UserModel> member = ref.watch(currentUserProvider);
        if (!member) return std::nullopt;
        if (auto preferred = textInviteTrimmed(member->preferredFirstName)) return preferred;
        return textInviteTrimmed(member->firstName);
    });

platform::Future<bool> launchTextInvite(Gtk::Widget& context, std::optional<std::string> inviterFirstName,
                                        TextInviteTarget target) {
    const std::string body =
        TextInvite::messageBody(target.firstName, inviterFirstName, TextInvite::inviteLink(target.inviteId),
                                target.spaceName);
    const std::string address = TextInvite::smsUri(body, target.phone);
    const TextInviteShown shown(context);
    ExternalUrlLauncher launcher = externalUrlLauncherFor(context);
    bool opened = false;
    try {
        if (launcher.launch) {
            auto launching = launcher.launch(address);
            opened = co_await std::move(launching);
        }
    } catch (...) {
        // The platform's refusal is a failure to open like any other.
        opened = false;
    }
    if (!opened && *shown)
        SnackBarMessenger::showInfo(WidgetSnackBarContext(context),
                                    "Couldn't open Messages. Copy the invite link and paste it instead.",
                                    kTextInviteNoticeFor);
    co_return opened;
}

platform::Future<bool> copyInviteLink(Gtk::Widget& context, std::string inviteId) {
    const TextInviteShown shown(context);
    auto copying = copyToClipboard(context, TextInvite::inviteLink(inviteId));
    const bool copied = co_await std::move(copying);
    if (copied && *shown) SnackBarMessenger::showInfo(WidgetSnackBarContext(context), "Invite link copied", kTextInviteNoticeFor);
    co_return copied;
}

std::string TextInvitePanel::explainer(const std::optional<std::string>& email,
                                       const std::optional<std::string>& phoneDisplay) {
    std::string text = "Opens your Messages app with a short note and the invite link";
    if (phoneDisplay) text += " to " + *phoneDisplay;
    text += ". Nothing is sent until you send it.";
    if (auto address = textInviteTrimmed(email)) text += " They sign up with " + *address + ".";
    return text;
}

TextInvitePanel::TextInvitePanel(platform::ProviderContainer& container, TextInviteTarget target)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), target_(std::move(target)) {
    set_name("textInvite.panel");
    text_ = textInviteButton("mail-send-symbolic", "Text invite", "textInvite.text", "suggested-action");
    copy_ = textInviteButton("insert-link-symbolic", "Copy invite link", "textInvite.copyLink", "outlined");
    const bool usable = !target_.inviteId.empty();
    text_->set_sensitive(usable);
    copy_->set_sensitive(usable);
    pack_start(*text_, Gtk::PACK_SHRINK);
    pack_start(*copy_, Gtk::PACK_SHRINK);
    const auto e164 = target_.phoneE164();
    auto* note = Gtk::make_managed<Gtk::Label>(
        explainer(target_.email, e164 ? std::optional<std::string>(PhoneE164::display(*e164)) : std::nullopt));
    note->set_name("textInvite.explainer");
    note->set_line_wrap(true);
    note->set_xalign(0);
    note->get_style_context()->add_class("dim-label");
    note->get_style_context()->add_class("caption");
    pack_start(*note, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    text_->signal_clicked().connect([this, alive] {
        if (!alive) return;
        launchTextInvite(*this, platform::read(container_, textInviteInviterFirstNameProvider), target_).ignore();
    });
    copy_->signal_clicked().connect([this, alive] {
        if (!alive) return;
        copyInviteLink(*this, target_.inviteId).ignore();
    });
}

TextInvitePanel::~TextInvitePanel() = default;

TextInviteRowButton::TextInviteRowButton(platform::ProviderContainer& container, const InviteModel& invite,
                                         std::optional<std::string> spaceName, bool compact)
    : container_(container), target_(TextInviteTarget::fromInvite(invite, std::move(spaceName))) {
    if (compact) {
        add(*textInviteIcon("mail-send-symbolic", 18));
        set_tooltip_text("Text invite");
        // The icon alone says nothing to a screen reader.
        get_accessible()->set_name("Text invite");
        get_style_context()->add_class("flat");
    } else {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        row->pack_start(*textInviteIcon("mail-send-symbolic", 18), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::make_managed<Gtk::Label>("Text"), Gtk::PACK_SHRINK);
        add(*row);
        get_style_context()->add_class("flat");
    }
}

TextInviteRowButton::~TextInviteRowButton() = default;

void TextInviteRowButton::on_clicked() {
    // Read, not watched: the name at the moment of pressing.
    launchTextInvite(*this, platform::read(container_, textInviteInviterFirstNameProvider), target_).ignore();
}

}  // namespace quorvane

#include "app/views/profile/widgets/delete_account_confirm_dialog.h"

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/widgets/profile/shared/profile_picker_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_badge.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

namespace {

struct AccountConsequence {
    const char* icon;
    const char* text;
};

const AccountConsequence kAccountConsequences[] = {
    {"logout", "You are signed out everywhere, and this account can no longer sign in with a password, Apple or Google."},
    {"person_off", "Your name, email address and phone number are removed from the account."},
    {"folder_shared",
     "Cases and posts you shared stay in their spaces, shown as from \"Deleted User\", because clinical records are "
     "kept for 6 years."},
    {"history_toggle_off", "This cannot be undone. To use Quorvane again, you would apply again."},
};

Gtk::Box* accountConsequenceLine(const AccountConsequence& c) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* tile = Gtk::make_managed<MIconTile>(c.icon, MIconTileTone::destructive, 32);
    tile->set_valign(Gtk::ALIGN_START);
    line->pack_start(*tile, Gtk::PACK_SHRINK);
    auto* text = profilePickerLine(c.text, nullptr);
    text->set_valign(Gtk::ALIGN_START);
    text->set_max_width_chars(44);
    line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    return line;
}

}  // namespace

bool deleteAccountConfirmMatches(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return false;
    const std::string trimmed = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    return Glib::ustring(trimmed).uppercase() == "DELETE";
}

DeleteAccountConfirmDialog::DeleteAccountConfirmDialog(std::function<void(bool)> answer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), answer_(std::move(answer)) {
    ensureProfilePickerStyles();
    set_name("delete_account_dialog");
    set_size_request(380, -1);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(640);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    auto* title = profilePickerLine("Delete your account?", "title");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    body->pack_start(*title, Gtk::PACK_SHRINK);
    body->pack_start(*profilePickerLine("What happens when you delete", "profile-picker-heading"), Gtk::PACK_SHRINK);
    for (const AccountConsequence& c : kAccountConsequences) body->pack_start(*accountConsequenceLine(c), Gtk::PACK_SHRINK);
    body->pack_start(*profilePickerLine("Type DELETE to confirm", "profile-picker-heading"), Gtk::PACK_SHRINK);
    field_ = Gtk::make_managed<Gtk::Entry>();
    field_->set_placeholder_text("DELETE");
    a11y::setKey(*field_, "deleteAccount.confirmField");
    a11y::setName(*field_, "Type DELETE to confirm");
    field_->signal_changed().connect([this] {
        const bool now = deleteAccountConfirmMatches(field_->get_text().raw());
        if (now == matches_) return;
        matches_ = now;
        confirm_->set_sensitive(matches_);
    });
    field_->signal_activate().connect([this] { confirm(); });
    body->pack_start(*field_, Gtk::PACK_SHRINK);
    scroller->add(*body);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel_->get_style_context()->add_class("m-button");
    cancel_->get_style_context()->add_class("tertiary");
    cancel_->signal_clicked().connect([this] {
        if (answer_) answer_(false);
    });
    actions->pack_start(*cancel_, Gtk::PACK_SHRINK);
    confirm_ = Gtk::make_managed<Gtk::Button>("Delete account");
    confirm_->get_style_context()->add_class("m-button");
    confirm_->get_style_context()->add_class("destructive");
    a11y::setKey(*confirm_, "deleteAccount.confirmButton");
    confirm_->set_sensitive(false);
    confirm_->signal_clicked().connect([this] { confirm(); });
    actions->pack_start(*confirm_, Gtk::PACK_SHRINK);
    pack_start(*actions, Gtk::PACK_SHRINK);
    show_all();
    signal_map().connect([this] { field_->grab_focus(); });
}

void DeleteAccountConfirmDialog::confirm() {
    if (matches_ && answer_) answer_(true);
}

platform::Future<std::optional<bool>> showDeleteAccountConfirmDialog(Gtk::Widget& context) {
    return platform::showDialog<bool>(context, [](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
        std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
        return Gtk::make_managed<DeleteAccountConfirmDialog>([weak](bool yes) {
            if (auto h = weak.lock()) h->close(yes);
        });
    });
}

}  // namespace quorvane

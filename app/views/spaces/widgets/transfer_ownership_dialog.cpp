#include "app/views/spaces/widgets/transfer_ownership_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <map>
#include <memory>

#include "app/utils/credentials.h"
#include "app/utils/unicode_text.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

std::vector<EnrichedSpaceMember> TransferOwnershipDialog::candidatesFrom(const std::vector<EnrichedSpaceMember>& members) {
    std::vector<EnrichedSpaceMember> out;
    for (const EnrichedSpaceMember& m : members)
        if (text::toLower(text::trim(m.role)) == "admin") out.push_back(m);
    return out;
}

platform::Future<std::optional<std::string>> TransferOwnershipDialog::show(Gtk::Widget& context) const {
    const std::vector<EnrichedSpaceMember> candidates = this->candidates;
    const bool orgOwned = organizationOwned;
    platform::DialogOptions options;
    options.title = "Transfer ownership";
    return platform::showDialog<std::string>(
        context,
        [candidates, orgOwned](std::shared_ptr<platform::DialogHandle<std::string>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<std::string>> weak = handle;
            auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
            body->set_name("transfer-ownership");
            body->set_margin_start(16);
            body->set_margin_end(16);
            body->set_margin_bottom(12);
            auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            buttons->set_halign(Gtk::ALIGN_END);
            if (candidates.empty()) {
                auto* text = Gtk::make_managed<Gtk::Label>(
                    "Ownership can only move to another admin. Make a member an admin first, then come back here.");
                text->set_line_wrap(true);
                text->set_max_width_chars(48);
                text->set_xalign(0);
                body->pack_start(*text, Gtk::PACK_SHRINK);
                MButton::Params close;
                close.label = "Close";
                close.variant = MButtonVariant::tertiary;
                close.key = "transfer-close";
                close.onPressed = [weak] {
                    if (auto h = weak.lock()) h->dismiss();
                };
                buttons->pack_start(*Gtk::make_managed<MButton>(std::move(close)), Gtk::PACK_SHRINK);
                body->pack_start(*buttons, Gtk::PACK_SHRINK);
                return body;
            }
            body->set_size_request(400, -1);
            auto* explain = Gtk::make_managed<Gtk::Label>(
                orgOwned ? "This space belongs to its organization, so no one is shown as its owner. Choose the admin "
                           "who should hold the owner role. The current owner stays an admin."
                         : "Choose the admin who should own this space. The current owner stays an admin.");
            explain->set_line_wrap(true);
            explain->set_max_width_chars(48);
            explain->set_xalign(0);
            body->pack_start(*explain, Gtk::PACK_SHRINK);
            auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroll->set_propagate_natural_height(true);
            scroll->set_max_content_height(320);
            auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            scroll->add(*list);
            body->pack_start(*scroll, Gtk::PACK_SHRINK);

            struct Choice {
                std::optional<std::string> chosen;
                std::map<std::string, std::pair<Gtk::Button*, MIcon*>> rows;
                MButton* transfer = nullptr;
            };
            auto choice = std::make_shared<Choice>();
            auto choose = [choice](const std::string& id) {
                choice->chosen = id;
                for (auto& [rowId, parts] : choice->rows) {
                    const bool on = rowId == id;
                    parts.second->setIcon(on ? "radio_button_checked" : "radio_button_unchecked");
                    a11y::setSelection(*parts.first, true, on);
                }
                if (choice->transfer) choice->transfer->set_sensitive(true);
            };
            for (const EnrichedSpaceMember& m : candidates) {
                auto* row = Gtk::make_managed<Gtk::Button>();
                row->set_relief(Gtk::RELIEF_NONE);
                row->set_name("transfer-owner-" + m.userId);
                a11y::setKey(*row, "transfer-owner-" + m.userId);
                auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
                auto* circle = Gtk::make_managed<MIcon>("radio_button_unchecked", 20);
                circle->get_style_context()->add_class("spaces-primary");
                inner->pack_start(*circle, Gtk::PACK_SHRINK);
                const std::string name = nameWithCredential(m.effectiveDisplayName(), m.credential);
                auto* label = Gtk::make_managed<Gtk::Label>(name);
                label->set_halign(Gtk::ALIGN_START);
                inner->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
                row->add(*inner);
                a11y::setName(*row, name);
                a11y::setSelection(*row, true, false);
                const std::string id = m.userId;
                row->signal_clicked().connect([choose, id] { choose(id); });
                choice->rows[id] = {row, circle};
                list->pack_start(*row, Gtk::PACK_SHRINK);
            }
            MButton::Params cancel;
            cancel.label = "Cancel";
            cancel.variant = MButtonVariant::tertiary;
            cancel.key = "transfer-cancel";
            cancel.onPressed = [weak] {
                if (auto h = weak.lock()) h->dismiss();
            };
            buttons->pack_start(*Gtk::make_managed<MButton>(std::move(cancel)), Gtk::PACK_SHRINK);
            MButton::Params transfer;
            transfer.label = "Transfer";
            transfer.key = "transfer-confirm";
            transfer.onPressed = [weak, choice] {
                if (!choice->chosen) return;
                if (auto h = weak.lock()) h->close(*choice->chosen);
            };
            choice->transfer = Gtk::make_managed<MButton>(std::move(transfer));
            choice->transfer->set_sensitive(false);
            buttons->pack_start(*choice->transfer, Gtk::PACK_SHRINK);
            body->pack_start(*buttons, Gtk::PACK_SHRINK);
            return body;
        },
        options);
}

}  // namespace quorvane

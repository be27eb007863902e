#include "app/views/settings/credentials/bulk/ce_capture_flow.h"

#include "app/models/credential_vault/vault_dates.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

std::string ceAttestTitle(std::size_t count) {
    return count == 1 ? std::string("Read 1 certificate") : "Read " + std::to_string(count) + " certificates";
}

std::string ceAddedMessage(int saved, const std::optional<CeSummary>& summary, int year) {
    const std::string head = saved == 1 ? std::string("Added.") : "Added " + std::to_string(saved) + ".";
    if (!summary) return head;
    std::string out = head + " " + formatHours(summary->countedHours);
    if (summary->requiredHours) out += " of " + formatHours(*summary->requiredHours);
    return out + " hours for " + std::to_string(year) + ".";
}

CeAttestDialog::CeAttestDialog(std::size_t count, std::function<void(bool)> answer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), answer_(std::move(answer)) {
    set_name("ceCapture.attestDialog");
    property_margin() = 24;
    set_size_request(340, -1);
    title_.set_text(ceAttestTitle(count));
    title_.set_xalign(0);
    title_.get_style_context()->add_class("text-title-large");
    pack_start(title_, Gtk::PACK_SHRINK);
    attest_.set_name("ceCapture.attest");
    a11y::setKey(attest_, "ceCapture.attest");
    pack_start(attest_, Gtk::PACK_SHRINK);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    continue_.set_name("ceCapture.attestContinue");
    a11y::setKey(continue_, "ceCapture.attestContinue");
    continue_.get_style_context()->add_class("suggested-action");
    continue_.set_sensitive(false);
    actions->pack_start(cancel_, Gtk::PACK_SHRINK);
    actions->pack_start(continue_, Gtk::PACK_SHRINK);
    pack_start(*actions, Gtk::PACK_SHRINK);
    attest_.signal_toggled().connect([this] { continue_.set_sensitive(attest_.get_active()); });
    cancel_.signal_clicked().connect([this] {
        if (answer_) answer_(false);
    });
    continue_.signal_clicked().connect([this] {
        if (answer_ && attest_.get_active()) answer_(true);
    });
    show_all_children();
}

platform::Future<bool> showCeAttestDialog(Gtk::Widget& context, std::size_t count) {
    platform::DialogOptions options;
    options.scrimLabel = ceAttestTitle(count);
    auto shown = platform::showDialog<bool>(
        context,
        [count](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            return Gtk::make_managed<CeAttestDialog>(count, [weak](bool confirmed) {
                if (auto h = weak.lock()) h->close(confirmed);
            });
        },
        options);
    // Any other way of closing it is no.
    return shown.then([](const std::optional<bool>& answer) { return answer.value_or(false); });
}

}  // namespace quorvane

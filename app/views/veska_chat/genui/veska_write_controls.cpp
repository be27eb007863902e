#include "app/views/veska_chat/genui/veska_write_controls.h"

#include <gtkmm/frame.h>
#include <gtkmm/spinner.h>

#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

VeskaWriteControls::VeskaWriteControls(const std::string& prefix, std::string reviewLabel, std::string editLabel,
                                       Gtk::Align reviewAlign, std::function<void()> onReview,
                                       std::function<void()> onEdit, std::string note)
    : review_(Gtk::make_managed<Gtk::Button>()),
      reviewContent_(Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6)),
      reviewLabel_(std::move(reviewLabel)),
      note_(veskaCardLabel(note, "veska-muted veska-small", prefix + "-preview-note")),
      holder_(Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0)),
      edit_(Gtk::make_managed<Gtk::Button>()) {
    a11y::setKey(*review_, prefix + "-submit");
    review_->get_style_context()->add_class("suggested-action");
    review_->set_size_request(48, 48);
    review_->set_halign(reviewAlign);
    review_->add(*reviewContent_);
    review_->signal_clicked().connect(std::move(onReview));
    review_->set_no_show_all(true);
    note_->set_no_show_all(true);
    holder_->set_name(prefix + "-action");

    a11y::setKey(*edit_, prefix + "-edit");
    edit_->set_relief(Gtk::RELIEF_NONE);
    edit_->set_size_request(48, 48);
    edit_->set_halign(Gtk::ALIGN_START);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* pen = Gtk::make_managed<MIcon>("edit", 16);
    a11y::exclude(*pen);
    content->pack_start(*pen, Gtk::PACK_SHRINK);
    content->pack_start(*Gtk::make_managed<Gtk::Label>(editLabel), Gtk::PACK_SHRINK);
    edit_->add(*content);
    a11y::setName(*edit_, editLabel);
    edit_->signal_clicked().connect(std::move(onEdit));
    edit_->show_all();
    edit_->set_no_show_all(true);
}

void VeskaWriteControls::showReview(bool shown, bool checking) {
    review_->set_visible(shown);
    review_->set_sensitive(!checking);
    for (Gtk::Widget* c : reviewContent_->get_children()) reviewContent_->remove(*c);
    const std::string label = checking ? "Checking\u2026" : reviewLabel_;
    reviewContent_->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
    if (checking) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(16, 16);
        spinner->start();
        reviewContent_->pack_start(*spinner, Gtk::PACK_SHRINK);
    } else {
        auto* arrow = Gtk::make_managed<MIcon>(reviewIcon_, 16);
        a11y::exclude(*arrow);
        reviewContent_->pack_start(*arrow, Gtk::PACK_SHRINK);
    }
    reviewContent_->show_all();
    a11y::setName(*review_, label);
}

void VeskaWriteControls::hold(VeskaToolProposal proposal, VeskaRunTool runTool, std::function<void()> onCancel,
                              std::function<void()> onDone, std::function<void()> changed) {
    VeskaActionCard::Options options;
    options.onCancel = std::move(onCancel);
    options.onResult = [onDone = std::move(onDone)](const VeskaToolResult& result) {
        if (result.ok && onDone) onDone();
    };
    options.onRunning = [this, changed = std::move(changed)](bool running) {
        running_ = running;
        if (changed) changed();
    };
    card_ = Gtk::make_managed<VeskaActionCard>(std::move(proposal), std::move(runTool), std::move(options));
    holder_->pack_start(*card_, Gtk::PACK_SHRINK);
    card_->show_all();
    note_->show();
}

void VeskaWriteControls::drop() {
    if (card_) {
        // The card may be the one whose button is being handled.
        platform::discardChild(*holder_, *card_);
        card_ = nullptr;
    }
    note_->hide();
}

void VeskaWriteControls::showEdit(bool shown) {
    edit_->set_visible(shown);
    edit_->set_sensitive(!running_);
}

std::string veskaTextForm(const nlohmann::ordered_json* value) {
    if (!value || value->is_null()) return {};
    if (value->is_string()) return value->get<std::string>();
    return value->dump();
}

const nlohmann::ordered_json* veskaField(const nlohmann::ordered_json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

void veskaErrorLine(Gtk::Label& label, const std::string& key) {
    label.set_name(key);
    label.set_xalign(0);
    label.set_line_wrap(true);
    label.get_style_context()->add_class("veska-error-text");
    label.set_no_show_all(true);
    a11y::setLiveRegion(label);
}

void veskaShowError(Gtk::Label& label, const std::optional<std::string>& message) {
    if (message) {
        const bool fresh = !label.get_visible() || label.get_text() != *message;
        label.set_text(*message);
        label.show();
        if (fresh) a11y::announce(label, *message);
    } else {
        label.hide();
    }
}

Gtk::Box* veskaLabelledField(const std::string& label, Gtk::Widget& field, Gtk::Widget* under, Gtk::Widget* holder) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* caption = veskaCardLabel(label, "veska-muted veska-small");
    caption->set_mnemonic_widget(field);
    a11y::exclude(*caption);
    a11y::setName(field, label);
    box->pack_start(*caption, Gtk::PACK_SHRINK);
    box->pack_start(holder ? *holder : field, Gtk::PACK_SHRINK);
    if (under) box->pack_start(*under, Gtk::PACK_SHRINK);
    return box;
}

Gtk::Widget* veskaFramedText(Gtk::TextView& view, int lines) {
    view.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    view.set_left_margin(8);
    view.set_right_margin(8);
    view.set_top_margin(6);
    view.set_bottom_margin(6);
    // Tab leaves the field, as in every other field of the card.
    view.set_accepts_tab(false);
    // It grows with its text.
    view.set_size_request(-1, lines * 20 + 12);
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    frame->add(view);
    return frame;
}

}  // namespace quorvane

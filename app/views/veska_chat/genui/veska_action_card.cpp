#include "app/views/veska_chat/genui/veska_action_card.h"

#include <gtkmm/spinner.h>

#include <nlohmann/json.hpp>

#include "app/models/ai/veska_tool_copy.h"
#include "app/views/veska_chat/genui/components/veska_effect_line.h"
#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/combinators.h"
#include "platform/async/errors.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

VeskaActionCard::VeskaActionCard(VeskaToolProposal proposal, Execute onConfirm, Options options,
                                 std::shared_ptr<VeskaActionCardState> state)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), proposal_(std::move(proposal)), onConfirm_(std::move(onConfirm)),
      options_(std::move(options)), state_(state ? std::move(state) : std::make_shared<VeskaActionCardState>()) {
    installVeskaCardStyles();
    set_name("veska-action-card");
    get_style_context()->add_class("veska-card");
    a11y::setName(*this, VeskaToolCopy::headline(proposal_));
    state_->shown = [this] { rebuild(); };
    state_->shownBy = this;
    rebuild();
}

VeskaActionCard::~VeskaActionCard() {
    lifetime_.end();
    if (state_->shownBy == this) {
        state_->shown = nullptr;
        state_->shownBy = nullptr;
    }
}

void VeskaActionCard::rebuild() {
    for (Gtk::Widget* c : get_children()) platform::discardChild(*this, *c);
    confirm_ = nullptr;
    cancel_ = nullptr;
    auto* headline = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* bolt = Gtk::make_managed<MIcon>("bolt", 20);
    bolt->get_style_context()->add_class("veska-primary-icon");
    a11y::exclude(*bolt);
    headline->pack_start(*bolt, Gtk::PACK_SHRINK);
    headline->pack_start(*veskaCardLabel(VeskaToolCopy::headline(proposal_), "veska-card-title", "veska-action-card-headline"),
                         Gtk::PACK_EXPAND_WIDGET);
    pack_start(*headline, Gtk::PACK_SHRINK);
    if (proposal_.summary && !proposal_.summary->empty())
        pack_start(*veskaCardLabel(*proposal_.summary, nullptr, "veska-action-card-summary"), Gtk::PACK_SHRINK);
    const auto rows = VeskaToolCopy::previewRows(proposal_.preview, proposal_.summary.has_value());
    for (const auto& r : rows) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* label = veskaCardLabel(r.label, "veska-muted veska-small");
        label->set_size_request(110, -1);
        label->set_valign(Gtk::ALIGN_START);
        line->pack_start(*label, Gtk::PACK_SHRINK);
        line->pack_start(*veskaCardLabel(r.value), Gtk::PACK_EXPAND_WIDGET);
        pack_start(*line, Gtk::PACK_SHRINK);
    }
    const VeskaCardPhase phase = state_->phase;
    if (phase == VeskaCardPhase::cancelled)
        pack_start(*veskaCardLabel("Cancelled. Nothing was changed.", "veska-muted veska-small", "veska-action-card-cancelled"),
                   Gtk::PACK_SHRINK);
    if (state_->result) {
        const VeskaToolResult& result = *state_->result;
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* icon = Gtk::make_managed<MIcon>(result.ok ? "check_circle" : "error_outline", 18);
        a11y::exclude(*icon);
        auto* text = veskaCardLabel(VeskaToolCopy::resultLine(result, proposal_), nullptr, "veska-action-card-result");
        if (result.ok) {
            veskaPaintWith(*icon, Color(0xFF10B981), true);
            veskaPaintWith(*text, Color(0xFF10B981), true);
        } else {
            icon->get_style_context()->add_class("veska-error-text");
            text->get_style_context()->add_class("veska-error-text");
        }
        line->pack_start(*icon, Gtk::PACK_SHRINK);
        line->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        a11y::setLiveRegion(*text, true);
        pack_start(*line, Gtk::PACK_SHRINK);
        if (result.ok) {
            auto* did = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
            did->set_name("veska-did-this");
            auto* sparkle = Gtk::make_managed<MIcon>("auto_awesome", 14);
            sparkle->get_style_context()->add_class("veska-muted");
            a11y::exclude(*sparkle);
            did->pack_start(*sparkle, Gtk::PACK_SHRINK);
            did->pack_start(*veskaCardLabel("Veska did this", "veska-muted veska-small"), Gtk::PACK_SHRINK);
            pack_start(*did, Gtk::PACK_SHRINK);
        }
    }
    if (phase == VeskaCardPhase::pending || phase == VeskaCardPhase::running) {
        const bool busy = phase == VeskaCardPhase::running;
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        buttons->set_halign(Gtk::ALIGN_END);
        cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
        cancel_->set_name("veska-action-card-cancel");
        cancel_->set_relief(Gtk::RELIEF_NONE);
        cancel_->set_size_request(48, 48);
        cancel_->set_sensitive(!busy);
        cancel_->signal_clicked().connect([this] { cancel(); });
        confirm_ = Gtk::make_managed<Gtk::Button>();
        confirm_->set_name("veska-action-card-confirm");
        confirm_->get_style_context()->add_class("suggested-action");
        confirm_->set_size_request(48, 48);
        confirm_->set_sensitive(!busy);
        auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        std::string label;
        if (busy) {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_size_request(16, 16);
            spinner->start();
            inside->pack_start(*spinner, Gtk::PACK_SHRINK);
            label = "Working…";
        } else {
            auto* check = Gtk::make_managed<MIcon>("check", 18);
            a11y::exclude(*check);
            inside->pack_start(*check, Gtk::PACK_SHRINK);
            label = VeskaToolCopy::confirmLabel(proposal_);
        }
        auto* text = Gtk::make_managed<Gtk::Label>(label);
        text->set_line_wrap(true);
        text->set_justify(Gtk::JUSTIFY_CENTER);
        inside->pack_start(*text, Gtk::PACK_SHRINK);
        confirm_->add(*inside);
        a11y::setName(*confirm_, label);
        confirm_->signal_clicked().connect([this] { confirm(); });
        buttons->pack_start(*cancel_, Gtk::PACK_SHRINK);
        buttons->pack_start(*confirm_, Gtk::PACK_SHRINK);
        pack_start(*buttons, Gtk::PACK_SHRINK);
        pack_start(*Gtk::make_managed<VeskaEffectLine>(VeskaToolCopy::effectLine(proposal_.effect, proposal_.isWrite),
                                                       "veska-action-card-effect"),
                   Gtk::PACK_SHRINK);
    }
    show_all();
}

void VeskaActionCard::confirm() {
    if (state_->phase != VeskaCardPhase::pending) return;
    state_->phase = VeskaCardPhase::running;
    rebuild();
    if (options_.onRunning) options_.onRunning(true);
    run().ignore();
}

platform::Future<void> VeskaActionCard::run() {
    auto state = state_;
    auto alive = lifetime_.token();
    auto onResult = options_.onResult;
    auto onRunning = options_.onRunning;
    platform::Future<VeskaToolResult> executing;
    try {
        executing = onConfirm_ ? onConfirm_(proposal_.tool, proposal_.arguments, proposal_.confirmationToken)
                               : platform::Future<VeskaToolResult>::ready(VeskaToolResult::requestFailed());
    } catch (...) {
        executing = platform::Future<VeskaToolResult>::failed(std::current_exception());
    }
    auto waiting = platform::timeout(std::move(executing), options_.timeout);
    VeskaToolResult result;
    try {
        result = co_await std::move(waiting);
    } catch (const platform::TimeoutError&) {
        result = VeskaToolResult::timedOut();
    } catch (...) {
        result = VeskaToolResult::requestFailed();
    }
    state->phase = VeskaCardPhase::done;
    state->result = result;
    if (onRunning) onRunning(false);
    if (alive) {
        rebuild();
        if (onResult) onResult(result);
    } else if (state->shown) {
        // Drawn again while it ran: the new card shows the result.
        state->shown();
    }
}

void VeskaActionCard::cancel() {
    if (state_->phase != VeskaCardPhase::pending) return;
    state_->phase = VeskaCardPhase::cancelled;
    rebuild();
    if (options_.onCancel) options_.onCancel();
}

}  // namespace quorvane

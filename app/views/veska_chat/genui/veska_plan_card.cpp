#include "app/views/veska_chat/genui/veska_plan_card.h"

#include <gtkmm/button.h>

#include <algorithm>

#include "app/views/veska_chat/genui/components/plan_stepper.h"
#include "app/views/veska_chat/genui/veska_genui_style.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

std::string VeskaPlanCard::stepperIdentity(const VeskaPlan& plan) {
    return "veska-plan-stepper-" + plan.planId + "-" + std::to_string(plan.revision);
}

VeskaPlanCard::VeskaPlanCard(VeskaPlan plan, Actions actions, std::optional<std::string> failure,
                             std::shared_ptr<VeskaPlanStepperState> stepperState)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
    installVeskaCardStyles();
    set_name("veska-plan-card-" + plan.planId);
    get_style_context()->add_class("veska-card");
    const bool over = plan.isDone() || plan.isCancelled();
    VeskaPlanStepper::Confirm confirm;
    if (!over) confirm = actions.onAdvance;
    VeskaPlanStepper::Resume resume;
    if (plan.canResume()) resume = actions.onResume;
    VeskaPlanStepper::Options options;
    // Only the step the plan's prompt names can be confirmed: its token is
    // the one the host sends.
    if (plan.step) options.confirmableKey = plan.step->key;
    else options.confirmableKey = std::string();
    options.state = std::move(stepperState);
    stepper_ = Gtk::make_managed<VeskaPlanStepper>(plan.toStepperData(), confirm, resume, options);
    stepper_->set_name(stepperIdentity(plan));
    pack_start(*stepper_, Gtk::PACK_SHRINK);
    if (plan.roundLimit > 0) {
        const auto used = std::clamp<std::int64_t>(plan.roundsUsed, 0, plan.roundLimit);
        pack_start(*veskaCardLabel("Veska has run " + std::to_string(used) + " of " + std::to_string(plan.roundLimit) +
                                       " steps for this plan.",
                                   "veska-muted veska-small", "veska-plan-rounds"),
                   Gtk::PACK_SHRINK);
    }
    if (plan.error) {
        auto* e = veskaCardLabel(*plan.error, "veska-error-text", "veska-plan-error");
        a11y::setLiveRegion(*e, true);
        pack_start(*e, Gtk::PACK_SHRINK);
    }
    if (plan.roundLimitReached)
        pack_start(*veskaCardLabel("Veska has run as many steps as it can for this plan. Ask again to carry on from here.",
                                   "veska-muted", "veska-plan-round-limit"),
                   Gtk::PACK_SHRINK);
    if (failure) {
        auto* f = veskaCardLabel(*failure, "veska-error-text", "veska-plan-card-failure");
        a11y::setLiveRegion(*f, true);
        pack_start(*f, Gtk::PACK_SHRINK);
    }
    if (plan.isCancelled())
        pack_start(*veskaCardLabel("Stopped. Anything that already ran is still done.", "veska-muted", "veska-plan-cancelled"),
                   Gtk::PACK_SHRINK);
    if (!over) {
        auto* stop = Gtk::make_managed<Gtk::Button>();
        stop->set_name("veska-plan-cancel");
        stop->set_relief(Gtk::RELIEF_NONE);
        stop->set_halign(Gtk::ALIGN_START);
        stop->set_size_request(48, 48);
        auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* icon = Gtk::make_managed<MIcon>("stop", 18);
        a11y::exclude(*icon);
        inside->pack_start(*icon, Gtk::PACK_SHRINK);
        inside->pack_start(*Gtk::make_managed<Gtk::Label>("Stop here"), Gtk::PACK_SHRINK);
        stop->add(*inside);
        a11y::setName(*stop, "Stop here");
        auto cancel = actions.onCancel;
        stop->signal_clicked().connect([cancel] {
            if (cancel) cancel().ignore();
        });
        pack_start(*stop, Gtk::PACK_SHRINK);
    }
    show_all();
}

}  // namespace quorvane

#pragma once
// One plan the assistant holds for the conversation: its stepper (drawn
// afresh for every new version), how many steps it has run, its errors,
// the host's refusal and "Stop here".
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/ai/veska_plan.h"
#include "platform/async/future.h"

namespace quorvane {

struct VeskaPlanStepperState;
class VeskaPlanStepper;

class VeskaPlanCard : public Gtk::Box {
public:
    struct Actions {
        // Given the key of the step the member confirmed.
        std::function<platform::Future<bool>(std::string stepKey)> onAdvance;
        std::function<platform::Future<bool>()> onResume;
        std::function<platform::Future<bool>()> onCancel;
    };

    VeskaPlanCard(VeskaPlan plan, Actions actions, std::optional<std::string> failure,
                  std::shared_ptr<VeskaPlanStepperState> stepperState = nullptr);

    VeskaPlanStepper* stepper() const { return stepper_; }
    // "veska-plan-stepper-<id>-<revision>": a new version, a new stepper.
    static std::string stepperIdentity(const VeskaPlan& plan);

private:
    VeskaPlanStepper* stepper_ = nullptr;
};

}  // namespace quorvane

#include "app/views/veska_chat/genui/components/plan_stepper_item.h"

#include "app/views/veska_chat/genui/components/plan_stepper.h"
#include "platform/genui/json_schema.h"

namespace quorvane {

platform::genui::CatalogItem buildPlanStepperItem(const DentalCatalogOperations& operations) {
    using namespace platform::genui;
    const Json step = schema::object(
        {{"key", schema::string("Stable identifier for this step.")},
         {"label", schema::string("What this step does, in plain language.")},
         {"tool", schema::string("Tool this step runs.")},
         {"state", schema::string("Where this step has got to.",
                                  {"pending", "awaiting_confirm", "running", "done", "failed", "skipped"})},
         {"detail", schema::string("One line of extra context for this step.")},
         {"error", schema::string("Plain-language reason this step did not work. Only set when state is failed.")}},
        {"key", "label", "tool", "state"});
    auto advance = operations.advanceLivePlan;
    auto resume = operations.resumeLivePlan;
    return {"PlanStepper",
            schema::object({{"title", schema::string("What the plan achieves.")},
                            {"steps", schema::list(step, "The steps, in the order they run.")},
                            {"mode", schema::string("Whether each step is confirmed separately or the remaining steps "
                                                    "are confirmed together.",
                                                    {"per_step_confirm", "batched_confirm"})}},
                           {"title", "steps", "mode"},
                           "A multi-step plan the assistant is working through, with the state of each step. "
                           "Authored and updated by the server."),
            [advance, resume](ComponentContext& context) -> Gtk::Widget* {
                auto* stepper = Gtk::make_managed<VeskaPlanStepper>(
                    context.data,
                    [advance](std::string key) {
                        return advance ? advance(std::move(key)) : platform::Future<bool>::ready(false);
                    },
                    [resume]() { return resume ? resume() : platform::Future<bool>::ready(false); });
                stepper->set_name("genui-plan-stepper-" + context.id);
                return stepper;
            }};
}

}  // namespace quorvane

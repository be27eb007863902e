#pragma once
// "PlanStepper": the steps of a plan the server runs, as a card inside a
// surface. Its confirm hands the key of the step it shows waiting, so the
// sheet advances its live plan only when that is the step the plan waits
// for; try again resumes the live plan.
#include "app/views/veska_chat/genui/dental_catalog.h"

namespace quorvane {

platform::genui::CatalogItem buildPlanStepperItem(const DentalCatalogOperations& operations);

}  // namespace quorvane

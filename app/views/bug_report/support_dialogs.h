#pragma once
// Puts the bug report and the feature request behind the floating
// launcher's and the me hub's actions.
namespace quorvane {

void installSupportDialogs();

}  // namespace quorvane

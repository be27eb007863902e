#pragma once
// Puts the bug report and the feature request behind the floating
// launcher's and the me hub's actions.
namespace quorvane {

struct LauncherSupport;
struct MeHubHooks;

// The launcher's side, into the value the production wiring puts in
// launcherSupportProvider.
void addSupportDialogs(LauncherSupport& launcher);
// The me hub's side, into the value the production wiring puts in
// meHubHooksProvider.
void addMeHubSupportDialogs(MeHubHooks& meHub);

}  // namespace quorvane

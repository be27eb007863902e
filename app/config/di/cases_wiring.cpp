#include "app/config/di/feature_wiring.h"

#include <string>

#include "app/config/router/app_router.h"
#include "app/config/router/edit_case_route_entry.h"
#include "app/config/router/records/cases.h"
#include "app/config/router/route_builders.h"
#include "app/providers/cases/case_lists.h"
#include "app/repositories/cases/member_draft_purge.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/views/cases/create/create_case_page.h"
#include "app/views/cases/upload/case_upload_cards.h"
#include "app/views/cases/upload/case_upload_ports.h"
#include "app/views/cases/upload/window_pointer_events.h"
#include "app/views/postable/postable_controller.h"
#include "platform/router/router.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/state/providers.h"

namespace quorvane {

void wireCases(FeatureWiring& wiring) {
    // A member's drafts and upload records go at sign-out.
    addMemberDraftPurgeStep(wiring.sessionSteps);
    // A case whose photos did not all upload says so on the root snackbar host.
    // "Open" goes to the case on the signed-in router of the host's container.
    auto openOnSignedInRouter = [](const std::string& location) {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        platform::ProviderContainer* container = host ? platform::ProviderScope::of(*host) : nullptr;
        if (container) AppRouter::authenticatedRouterConfig(*container)->push(location).ignore();
    };
    wiring.overrides.push_back(
        caseUploadNoticesProvider.overrideWithValue(rootSnackbarCaseUploadNotices(openOnSignedInRouter)));
    // Taps on the main window count in the Create Case telemetry.
    wiring.overrides.push_back(appPointerEventsProvider.overrideWith(
        [](platform::Ref) -> std::shared_ptr<CasePointerEvents> { return std::make_shared<MainWindowPointerEvents>(); }));
    // The case editor on its route; leaving it asks the router's exit guard.
    wiring.router.pages[EditCasePageRoute::kName] = [](platform::RouteContext& ctx,
                                                       const platform::RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<EditCaseRouteEntry>(ctx.container(), routeParam(s, "caseId"), extraIf<CaseModel>(s));
    };
    // A new case on its route: "space-id" the space it was opened from,
    // "enable-multi-space" false for one space only.
    wiring.router.pages[CreateCasePageRoute::kName] = [](platform::RouteContext& ctx,
                                                         const platform::RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        const CreateCasePageRoute route = CreateCasePageRoute::fromState(s);
        return Gtk::make_managed<CreateCasePage>(ctx.container(), route.spaceId, route.enableMultiSpace.value_or(true));
    };
    // The case lists read the app-wide post controller's posts.
    wiring.overrides.push_back(allCasesProvider.overrideWith([](platform::Ref ref) {
        const auto controller = ref.watch(postableControllerProvider);
        const PostableState* state = controller.valueOrNull();
        return casesAmong(state ? &state->postables : nullptr, !state || state->status == StateStatus::loading);
    }));
}

}  // namespace quorvane

#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/development.h"
#include "app/config/router/router_hooks.h"
#include "app/flavors.h"
#include "app/models/cases/case_model.h"
#include "app/providers/cases/published_cases_provider.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/spaces/polls/composer_sheets_dev_page.h"
#include "platform/router/route.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

// The posts the app-wide post controller holds that pass `keep`: loading
// while it has no state yet or is loading.
template <class Keep>
platform::AsyncValue<std::vector<PostablePtr>> heldPostsOf(const platform::AsyncValue<PostableState>& controller,
                                                           Keep keep) {
    const PostableState* state = controller.valueOrNull();
    if (!state) {
        if (controller.hasError() && !controller.isLoading())
            return platform::AsyncValue<std::vector<PostablePtr>>::error(controller.error());
        return platform::AsyncValue<std::vector<PostablePtr>>::loading();
    }
    std::vector<PostablePtr> out;
    for (const PostablePtr& p : state->postables)
        if (p && keep(*p)) out.push_back(p);
    auto value = platform::AsyncValue<std::vector<PostablePtr>>::data(std::move(out));
    return controller.isLoading() ? value.reloading() : value;
}

}  // namespace

// The post picker's sources read the app-wide post controller; until the
// space page hosts polls, a development page shows a space's polls and the
// composer's sheets.
void wirePolls(FeatureWiring& wiring) {
    wiring.overrides.push_back(publishedCasesProvider.overrideWith([](platform::Ref ref) {
        return heldPostsOf(ref.watch(postableControllerProvider), [](const Postable& p) {
            auto* c = dynamic_cast<const CaseModel*>(&p);
            return c != nullptr && c->fields().published;
        });
    }));
    if (F::appFlavor == Flavor::prod) return;
    wiring.router.pages[DevelopmentRouteNames::composerSheets] = [](platform::RouteContext&,
                                                                    const platform::RouterState&) -> Gtk::Widget* {
        return Gtk::make_managed<ComposerSheetsDevPage>();
    };
}

}  // namespace quorvane

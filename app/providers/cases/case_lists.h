#pragma once
// Lists of cases cut out of the posts the app-wide post controller holds:
// they never ask the backend and follow the controller's state at once.
// Entries keep the controller's order and are always cases.
// allCasesProvider is loading until the wiring fills it from the
// controller (loading while the controller has no state or is loading).
#include <string>
#include <vector>

#include "app/models/postable/postable.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_family.h"
#include "platform/state/provider_types.h"

namespace quorvane {

using PostableList = std::vector<PostablePtr>;
using CaseList = platform::AsyncValue<PostableList>;

// Loading, or the cases of `posts` in order (a controller state's list).
CaseList casesAmong(const PostableList* posts, bool controllerLoading);

extern const platform::Provider<CaseList> allCasesProvider;
// The signed-in member's cases; loading until the member's id is known.
extern const platform::Provider<CaseList> personalCasesProvider;
extern const platform::Provider<CaseList> personalFeaturedCasesProvider;
extern const platform::Provider<CaseList> publishedCasesProvider;
// Keyed by member id.
extern const platform::ProviderFamily<CaseList, std::string> featuredCasesProvider;
extern const platform::ProviderFamily<CaseList, std::string> publishedCasesByUserProvider;

}  // namespace quorvane

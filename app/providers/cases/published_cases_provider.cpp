#include "app/providers/cases/published_cases_provider.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<platform::AsyncValue<PostableList>> publishedCasesProvider(
    "publishedCasesProvider", [](platform::Ref) { return platform::AsyncValue<PostableList>::loading(); });

}  // namespace quorvane

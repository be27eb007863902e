#include "app/providers/articles/articles_provider.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<platform::AsyncValue<std::vector<PostablePtr>>> articlesProvider(
    "articlesProvider", [](platform::Ref) { return platform::AsyncValue<std::vector<PostablePtr>>::loading(); });

}  // namespace quorvane

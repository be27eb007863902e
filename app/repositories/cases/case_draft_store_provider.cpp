#include "app/repositories/cases/case_draft_store_provider.h"

#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<CaseDraftStore>> caseDraftStoreProvider(
    "caseDraftStoreProvider", [](platform::Ref) { return caseDraftStore(); }, platform::Lifetime::autoDispose);

}  // namespace quorvane

#include "app/repositories/cases/case_draft_store_provider.h"

#include "app/db/db_helper.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<CaseDraftStore>> caseDraftStoreProvider(
    "caseDraftStoreProvider", [](platform::Ref ref) { return caseDraftStore(DBHelper(ref.read(localDatabaseProvider))); },
    platform::Lifetime::autoDispose);

}  // namespace quorvane

#pragma once
// The case draft store of the container: a new store over the app's
// database, released when nothing uses it.
#include <memory>

#include "app/repositories/cases/case_draft_store.h"
#include "platform/state/provider_types.h"

namespace quorvane {

extern const platform::Provider<std::shared_ptr<CaseDraftStore>> caseDraftStoreProvider;

}  // namespace quorvane

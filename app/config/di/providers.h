#pragma once
// The dependency container: the providers through which every feature gets
// its repository or backend service. Features never build repositories
// themselves. Each provider is declared beside its area and gathered here;
// an area that lands adds its header to this list.
//
// Lifetimes: the REST clients, the dispatcher (restFallbackProvider), the call
// observer (grpcCallObserverProvider), the gRPC channel holder (see
// grpc_method.h), the product events client and the preferences live as long
// as the container; repositories take the dispatcher and the observer as
// optional. Repositories are built on first use, released when
// nothing uses them and rebuilt on the next use with the same REST clients,
// so each keeps only what it was built with.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/api/ai/ai_api_providers.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/providers/user/user_providers.h"
#include "app/repositories/cases/case_draft_store_provider.h"
#include "app/repositories/cdt/cdt_providers.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/treatments/treatments_provider.h"
#include "app/repositories/user/user_repository_provider.h"
#include "app/services/assistant/ai_service.h"
#include "app/services/auth/session/auth_repository.h"
#include "app/services/grpc/dispatch/grpc_dispatch_providers.h"
#include "app/services/product_events/product_events_providers.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// What the builders read once, when they build (the REST clients are
// vexo_instance.h's containerApiClient and containerSignOnClient).
// The signed-in member's id, read from the preferences at each call; none
// while signed out or while the displaced-session latch is set.
using CurrentUserIdFunction = std::function<std::optional<std::string>()>;
CurrentUserIdFunction containerCurrentUserId(const platform::Ref& ref);

}  // namespace quorvane

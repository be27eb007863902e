#pragma once
// The container's procedure-code repository and the shared lists every
// screen reads. A non-empty list stays an hour after its last reader left;
// an empty one (also what a failure gives) is fetched again by the next.
#include <memory>
#include <optional>
#include <string>

#include "app/repositories/cdt/cdt_repository.h"
#include "platform/state/provider_types.h"

namespace quorvane {

// Its gRPC calls look the reference-service client up at every call.
extern const platform::Provider<std::shared_ptr<CdtRepository>> cdtRepositoryProvider;

// Keyed by category; every screen asks without one (the whole code set).
extern const platform::FutureProviderFamily<CdtCodeList, std::optional<std::string>> cdtCodesProvider;
extern const platform::FutureProviderFamily<CdtStageList, std::string> cdtStagesForCodeProvider;

// How long a non-empty list outlives its last reader.
inline constexpr platform::Duration kCdtListKeepAlive = std::chrono::seconds(3600);

}  // namespace quorvane

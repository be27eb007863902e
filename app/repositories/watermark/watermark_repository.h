#pragma once
// Writes to the marks service, and the catalogue of marks in the container.
// A write never raises: a refused or failed change is a failure result with
// the message to show.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/repositories/watermark/watermark_catalog.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class VexoInstance;

struct WatermarkWriteResult {
    bool success = false;
    std::optional<std::string> message;
};

class WatermarkRepository {
public:
    explicit WatermarkRepository(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}
    platform::Future<WatermarkCatalog> catalog();
    // Whether the members of the mark's space may use it.
    platform::Future<WatermarkWriteResult> setSpaceApproval(bool approved, std::string markId);

private:
    std::shared_ptr<VexoInstance> api_;
};

extern const platform::Provider<std::shared_ptr<WatermarkRepository>> watermarkRepositoryProvider;
// The member's catalogue; released when nothing watches it.
extern const platform::FutureProvider<WatermarkCatalog> watermarkCatalogProvider;
// The marks the export sheet offers: those the member may use.
extern const platform::FutureProvider<std::vector<WatermarkAsset>> exportWatermarkOptionsProvider;

}  // namespace quorvane

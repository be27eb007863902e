#pragma once
// The marks service: the member's catalogue, their own marks, their default
// mark and the approval of a space's logo. Every answer of the service is a
// result; only a lost connection is caught, and it is a failure result too.
#include <cstdint>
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
    bool ok = false;
    // Why a write failed, as the member reads it.
    std::optional<std::string> message;
};

class WatermarkRepository {
public:
    virtual ~WatermarkRepository() = default;
    // The empty catalogue when the service does not answer with marks.
    virtual platform::Future<WatermarkCatalog> fetchCatalog() = 0;
    virtual platform::Future<std::vector<WatermarkAsset>> listWatermarks();
    virtual platform::Future<WatermarkWriteResult> createTextMark(std::string text) = 0;
    // The bytes travel as they are given; the caller checks size and type.
    virtual platform::Future<WatermarkWriteResult> createImageMark(std::string name, std::vector<std::uint8_t> png) = 0;
    virtual platform::Future<WatermarkWriteResult> deleteMark(std::string markId) = 0;
    // None: the built-in mark.
    virtual platform::Future<WatermarkWriteResult> setDefault(std::optional<std::string> markId) = 0;
    // Whether the members of the mark's space may use it.
    virtual platform::Future<WatermarkWriteResult> setSpaceApproval(std::string markId, bool approved) = 0;
};

class WatermarkRepositoryImpl : public WatermarkRepository {
public:
    explicit WatermarkRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}
    platform::Future<WatermarkCatalog> fetchCatalog() override;
    platform::Future<WatermarkWriteResult> createTextMark(std::string text) override;
    platform::Future<WatermarkWriteResult> createImageMark(std::string name, std::vector<std::uint8_t> png) override;
    platform::Future<WatermarkWriteResult> deleteMark(std::string markId) override;
    platform::Future<WatermarkWriteResult> setDefault(std::optional<std::string> markId) override;
    platform::Future<WatermarkWriteResult> setSpaceApproval(std::string markId, bool approved) override;

private:
    std::shared_ptr<VexoInstance> api_;
};

// The refused write's message: the body's "message", else its "error";
// else the fallback of 404 and 503, or of any other status.
WatermarkWriteResult watermarkRefusal(int status, const nlohmann::ordered_json* body);

extern const platform::Provider<std::shared_ptr<WatermarkRepository>> watermarkRepositoryProvider;
// The member's catalogue; released when nothing watches it.
extern const platform::FutureProvider<WatermarkCatalog> watermarkCatalogProvider;
// The marks the export sheet offers: the member's, without the built-in and
// system marks.
extern const platform::FutureProvider<std::vector<WatermarkAsset>> exportWatermarkOptionsProvider;

}  // namespace quorvane

#pragma once
// The client's side of the server's photo enhancement: a capability probe
// answered once and shared, a latch that switches previews off once the
// server says its pipeline is unavailable, the availability the uploader
// reads, and the preview request itself. Nothing here fails towards its
// caller: every failure is an answer.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/notifier_provider.h"

namespace platform {
class Vexo;
}

namespace quorvane {

enum class ImagingCapabilityAnswer { on, off, unreachable };
enum class EnhancePreviewFailure { transient, unavailable };

struct EnhancePreviewResult {
    bool improved = true;
    std::vector<std::uint8_t> imageBytes;
    std::int64_t phiRedactions = 0;
    std::optional<double> moireRemovedPct;
    std::optional<std::string> outcome;
    std::optional<std::int64_t> rotationDeg;

    // Throws std::runtime_error ("preview response missing image_b64") or a
    // type error for a value of the wrong type.
    static EnhancePreviewResult fromJson(const nlohmann::ordered_json& json);
};

// Exactly one of the two is set.
struct EnhancePreviewResponse {
    std::optional<EnhancePreviewResult> result;
    std::optional<EnhancePreviewFailure> failure;
};

inline constexpr platform::Duration kImagingProbeLimit = std::chrono::seconds(10);

class EnhancePreviewService {
public:
    explicit EnhancePreviewService(std::shared_ptr<platform::Vexo> api) : api_(std::move(api)) {}
    // The image is sanitised as for upload first: no location or capture
    // time reaches the server.
    platform::Future<EnhancePreviewResponse> preview(std::vector<std::uint8_t> bytes) const;
    // The probe itself (the provider shares it).
    platform::Future<ImagingCapabilityAnswer> probe() const;

private:
    std::shared_ptr<platform::Vexo> api_;
};

// No status or 500 and up: unreachable; another status than 200, a body
// that is not an object or "enabled" not exactly true: off.
ImagingCapabilityAnswer imagingCapabilityAnswerFor(std::optional<int> status, const nlohmann::ordered_json* body);

class EnhancePreviewLatch : public platform::Notifier<bool> {
public:
    bool build() override { return false; }
    void latchOff() {
        if (!state()) setState(true);
    }
};

extern const platform::Provider<std::shared_ptr<EnhancePreviewService>> enhancePreviewServiceProvider;
extern const platform::FutureProvider<ImagingCapabilityAnswer> imagingCapabilityProbeProvider;
extern const platform::FutureProvider<bool> imagingPipelineCapabilityProvider;
extern const platform::NotifierProvider<EnhancePreviewLatch> enhancePreviewLatchedOffProvider;
extern const platform::Provider<bool> enhancePreviewAvailableProvider;

// Probes again when the last probe ended unreachable or failed; leaves an
// on or off answer, a probe never read and one still running alone.
void recheckImagingCapabilityAfterFailure(platform::ProviderContainer& container);

}  // namespace quorvane

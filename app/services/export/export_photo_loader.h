#pragma once
// The bytes of a case photo for an export card: a signed storage address
// that lapsed (or none at all) is renewed first, and a failed fetch is tried
// once more on a renewed address. Only an address on the API's own origin
// carries the member's token; everything else goes through a bare client
// (https only, time-outs, a byte cap). Never fails: every failure is none.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config/imaging/imaging_config.h"
#include "app/models/photo/photo_model.h"
#include "platform/async/future.h"

namespace platform {
class Clock;
class Vexo;
}  // namespace platform

namespace quorvane {

class VexoInstance;

// About 30 MiB for a photo, 4 MiB for a mark image.
inline constexpr std::int64_t kExportPhotoMaxBytes = 30 * 1024 * 1024;
inline constexpr std::int64_t kExportMarkMaxBytes = 4 * 1024 * 1024;

// A client with no base, no interceptors and no app headers, reading bytes:
// connect 20 s, receive 30 s, https only unless loopback http is allowed,
// at most `maxBytes` kept.
std::shared_ptr<platform::Vexo> buildExportBareVexo(const ImagingConfig& imaging,
                                                    std::int64_t maxBytes = kExportPhotoMaxBytes);

// True only when `url`'s scheme, host and port equal `apiBaseUrl`'s, it has
// no user information and its path starts with the base's path on a segment
// boundary: the only addresses the member's token may go to.
bool exportUrlCarriesToken(const std::string& url, const std::string& apiBaseUrl);

// The bytes of a 200 answer with a body; none for anything else.
platform::Future<std::optional<std::vector<std::uint8_t>>> fetchExportBytes(std::shared_ptr<platform::Vexo> client,
                                                                            std::string url, std::int64_t maxBytes);

class ExportPhotoLoader {
public:
    using FreshPhoto = std::function<platform::Future<std::optional<PhotoModel>>(std::string photoId)>;

    struct Parts {
        std::shared_ptr<VexoInstance> api;
        std::string apiBaseUrl;
        std::shared_ptr<platform::Vexo> bare;  // built when empty
        FreshPhoto freshPhoto;
        ImagingConfig imaging;
        const platform::Clock* clock = nullptr;  // the system clock when none
    };

    explicit ExportPhotoLoader(Parts parts);
    virtual ~ExportPhotoLoader() = default;

    virtual platform::Future<std::optional<std::vector<std::uint8_t>>> load(bool enhanced, std::string photoId,
                                                                            std::string url);

    const std::shared_ptr<platform::Vexo>& bareClient() const { return parts_.bare; }

private:
    bool needsRenewing(const std::string& url) const;
    platform::Future<std::optional<std::string>> freshUrl(bool enhanced, std::string photoId);
    platform::Future<std::optional<std::vector<std::uint8_t>>> fetch(std::string url);

    Parts parts_;
};

}  // namespace quorvane

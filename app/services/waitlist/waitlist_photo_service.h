#pragma once
// The applicant's profile photo, sent before the application on a bare
// client of its own (30-second connect and receive limits). The photo is
// re-encoded first on a worker: metadata (location included) stripped, at
// most 2400 pixels wide, JPEG; the base64 text is made there too, never on
// the UI thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"

namespace platform {
class Vexo;
}

namespace quorvane {

struct WaitlistPhotoFile {
    std::vector<std::uint8_t> bytes;
    std::string name;
    std::optional<std::string> mimeType;
};

class WaitlistPhotoService {
public:
    static constexpr int kMaxPhotoWidth = 2400;
    static constexpr int kPhotoQuality = 85;

    explicit WaitlistPhotoService(std::string apiBaseUrl);

    // POST "/public/waitlist-photo": the photo's id from a 200 or 201 whose
    // "success" is true, else none. Never fails.
    platform::Future<std::optional<std::string>> uploadWaitlistPhoto(WaitlistPhotoFile file, std::string applicationId);

    // The JSON body's "body": the prepared photo, base64. Runs on a worker.
    static platform::Future<std::optional<std::string>> preparePhotoAsync(std::vector<std::uint8_t> bytes);

    // The upload's whole JSON text ("id", "name", "contentType", "parentId",
    // then "body", the JPEG in base64), for a worker: the photo's text is
    // written straight into the body, never through a JSON value that the
    // UI thread would have to copy and write out.
    static std::shared_ptr<const std::vector<std::uint8_t>> encodePhotoRequestBody(
        const std::vector<std::uint8_t>& jpeg, const std::string& applicationId);

private:
    std::shared_ptr<platform::Vexo> client_;
};

}  // namespace quorvane

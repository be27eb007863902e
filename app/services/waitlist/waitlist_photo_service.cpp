#include "app/services/waitlist/waitlist_photo_service.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include "app/utils/photo_upload.h"
#include "app/utils/uuid_text.h"
#include "platform/http/vexo.h"
#include "platform/image/image_jobs.h"

namespace quorvane {

using namespace std::chrono_literals;

namespace {

platform::Future<std::optional<std::string>> sendWaitlistPhoto(std::shared_ptr<platform::Vexo> client,
                                                               WaitlistPhotoFile file, std::string applicationId) {
    try {
        auto downscaling =
            platform::image::downscaleToJpegAsync(std::move(file.bytes), WaitlistPhotoService::kMaxPhotoWidth,
                                                  WaitlistPhotoService::kPhotoQuality, true);
        std::optional<platform::image::Bytes> jpeg = co_await std::move(downscaling);
        if (!jpeg) co_return std::nullopt;
        auto encoding = platform::image::imagingPool().run(
            [jpeg = std::move(*jpeg), applicationId = std::move(applicationId)]() {
                return WaitlistPhotoService::encodePhotoRequestBody(jpeg, applicationId);
            });
        std::shared_ptr<const std::vector<std::uint8_t>> body = co_await std::move(encoding);
        platform::Options options;
        options.headers.set("Content-Type", "application/json");
        auto sending = client->post("/public/waitlist-photo", platform::RequestData::bytes(std::move(body)), {},
                                    options);
        platform::Response response = co_await std::move(sending);
        if (response.statusCode != 200 && response.statusCode != 201) co_return std::nullopt;
        const nlohmann::ordered_json* answer = response.data.json();
        if (!answer || !answer->is_object()) co_return std::nullopt;
        auto success = answer->find("success");
        if (success == answer->end() || !success->is_boolean() || !success->get<bool>()) co_return std::nullopt;
        auto id = answer->find("id");
        if (id == answer->end() || !id->is_string()) co_return std::nullopt;
        co_return id->get<std::string>();
    } catch (...) {
        // The applicant goes on without a photo.
        co_return std::nullopt;
    }
}

}  // namespace

WaitlistPhotoService::WaitlistPhotoService(std::string apiBaseUrl) {
    platform::BaseOptions options;
    options.baseUrl = std::move(apiBaseUrl);
    options.timeouts = {30s, platform::Duration(0), 30s};
    client_ = platform::Vexo::create(std::move(options));
}

platform::Future<std::optional<std::string>> WaitlistPhotoService::preparePhotoAsync(std::vector<std::uint8_t> bytes) {
    auto downscaling = platform::image::downscaleToJpegAsync(std::move(bytes), kMaxPhotoWidth, kPhotoQuality, true);
    std::optional<platform::image::Bytes> jpeg = co_await std::move(downscaling);
    if (!jpeg) co_return std::nullopt;
    auto encoding = platform::image::imagingPool().run([jpeg = std::move(*jpeg)]() {
        gchar* text = g_base64_encode(jpeg.data(), jpeg.size());
        std::string out(text);
        g_free(text);
        return out;
    });
    std::string encoded = co_await std::move(encoding);
    co_return encoded;
}

std::shared_ptr<const std::vector<std::uint8_t>> WaitlistPhotoService::encodePhotoRequestBody(
    const std::vector<std::uint8_t>& jpeg, const std::string& applicationId) {
    // What leaves is a JPEG, whatever was picked.
    const std::string contentType = "image/jpeg";
    const nlohmann::ordered_json head = {{"id", newUuidText()},
                                         {"name", neutralPhotoName(contentType)},
                                         {"contentType", contentType},
                                         {"parentId", applicationId}};
    std::string opening = head.dump();
    opening.pop_back();  // the closing brace
    opening += ",\"body\":\"";
    static constexpr std::string_view kClosing = "\"}";
    auto out = std::make_shared<std::vector<std::uint8_t>>();
    // g_base64_encode_step's bound without line breaks, and its close.
    out->resize(opening.size() + (jpeg.size() / 3 + 1) * 4 + 4 + kClosing.size());
    std::copy(opening.begin(), opening.end(), out->begin());
    auto* text = reinterpret_cast<gchar*>(out->data() + opening.size());
    gint state = 0;
    gint save = 0;
    gsize written = g_base64_encode_step(jpeg.data(), jpeg.size(), FALSE, text, &state, &save);
    written += g_base64_encode_close(FALSE, text + written, &state, &save);
    const std::size_t end = opening.size() + written;
    std::copy(kClosing.begin(), kClosing.end(), out->begin() + static_cast<std::ptrdiff_t>(end));
    out->resize(end + kClosing.size());
    return out;
}

platform::Future<std::optional<std::string>> WaitlistPhotoService::uploadWaitlistPhoto(WaitlistPhotoFile file,
                                                                                      std::string applicationId) {
    return sendWaitlistPhoto(client_, std::move(file), std::move(applicationId));
}

}  // namespace quorvane

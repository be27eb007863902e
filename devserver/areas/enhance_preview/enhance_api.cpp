#include "devserver/areas/enhance_preview/enhance_api.h"

#include <glib.h>
#include <vips/vips.h>

#include <charconv>

#include "devserver/server/access.h"
#include "platform/image/rgb_raster.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kMaxEnhanceDelaySeconds = 600;

Json fixedEnhanceStats() { return Json{{"phi_redactions", 1}, {"phi_redaction_reasons", Json::array({"name_tag"})}}; }

}  // namespace

std::vector<AreaSetting> enhanceSettingDeclarations() {
    return {
        {"enhance-probe", "QUORVANE_DEVSERVER_ENHANCE_PROBE", "on",
         "on|off|404|503\n                        what GET /photos/enhance_preview answers (default on)",
         [](const std::string& value) -> std::string {
             return value == "on" || value == "off" || value == "404" || value == "503"
                        ? ""
                        : "the enhance probe is on, off, 404 or 503";
         }},
        {"enhance-preview", "QUORVANE_DEVSERVER_ENHANCE_PREVIEW", "on",
         "on|503\n                        previews served, or answered 503 (default on)",
         [](const std::string& value) -> std::string {
             return value == "on" || value == "503" ? "" : "enhance previews are on or 503";
         }},
        {"enhance-delay", "QUORVANE_DEVSERVER_ENHANCE_DELAY", "5",
         "S     seconds from finalize to a photo's enhanced version (default 5)",
         [](const std::string& value) -> std::string {
             std::int64_t seconds = -1;
             auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
             if (value.empty() || ec != std::errc() || ptr != value.data() + value.size() || seconds < 0 ||
                 seconds > kMaxEnhanceDelaySeconds)
                 return "the enhance delay must be a number of seconds from 0 to 600";
             return "";
         }},
    };
}

EnhanceSettings enhanceSettingsFrom(const AreaSettings& settings) {
    EnhanceSettings out;
    out.probe = settings.value("enhance-probe", out.probe);
    out.previewUnavailable = settings.value("enhance-preview", "on") == "503";
    out.readyAfterSeconds = std::stoll(settings.value("enhance-delay", std::to_string(out.readyAfterSeconds)));
    return out;
}

std::map<std::string, std::string> enhanceSettingValues(const EnhanceSettings& settings) {
    return {{"enhance-probe", settings.probe},
            {"enhance-preview", settings.previewUnavailable ? "503" : "on"},
            {"enhance-delay", std::to_string(settings.readyAfterSeconds)}};
}

std::optional<std::string> fakeEnhancedJpeg(const std::string& bytes) {
    auto rgb = platform::image::decodeUprightRgb(platform::image::Bytes(bytes.begin(), bytes.end()));
    if (!rgb) return std::nullopt;
    VipsImage* in = vips_image_new_from_memory(rgb->pixels.data(), rgb->pixels.size(), rgb->width, rgb->height, 3,
                                               VIPS_FORMAT_UCHAR);
    if (!in) {
        vips_error_clear();
        return std::nullopt;
    }
    in->Type = VIPS_INTERPRETATION_sRGB;
    // A touch more contrast and light: visibly "enhanced", nothing more.
    VipsImage* lifted = nullptr;
    void* buffer = nullptr;
    std::size_t length = 0;
    const bool ok = vips_linear1(in, &lifted, kEnhanceGain, kEnhanceOffset, "uchar", TRUE, nullptr) == 0 &&
                    vips_jpegsave_buffer(lifted, &buffer, &length, "Q", 90, "strip", TRUE, nullptr) == 0;
    if (lifted) g_object_unref(lifted);
    g_object_unref(in);
    if (!ok) {
        vips_error_clear();
        return std::nullopt;
    }
    std::string jpeg(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return jpeg;
}

void addPhotoEnhancement(Json& record, const StoredPhoto& photo, std::int64_t now,
                         const std::function<std::string(const std::string& path)>& signGet) {
    if (!photo.finalized || !photo.enhanceReadyAt) return;
    if (now < *photo.enhanceReadyAt) {
        record["enhanceStatus"] = "pending";
        return;
    }
    record["enhancedUrl"] = signGet("/storage/" + photo.id + "/" + kEnhancedTier);
    record["enhance"] = fixedEnhanceStats();
}

EnhanceApi::EnhanceApi(AreaContext& context) : settings_(enhanceSettingsFrom(context.settings)) {}

void EnhanceApi::addRoutes(Router& router) {
    router.add("GET", "/photos/enhance_preview", Access::member(), [this](ApiRequest& r) { return probe(r); });
    // A preview changes nothing in the store.
    router.addReading("POST", "/photos/enhance_preview", Access::member(), [this](ApiRequest& r) { return preview(r); });
}

ApiReply EnhanceApi::probe(const ApiRequest&) const {
    if (settings_.probe == "404") return notFound("Photo enhancement is not offered here.");
    if (settings_.probe == "503") return errorReply(503, "pipeline_unavailable", "The imaging pipeline is unavailable.");
    return jsonReply(Json{{"enabled", settings_.probe == "on"}});
}

ApiReply EnhanceApi::preview(const ApiRequest& request) const {
    if (settings_.probe != "on" || settings_.previewUnavailable) {
        return errorReply(503, "pipeline_unavailable", "The imaging pipeline is unavailable.");
    }
    auto type = request.headers.find("content-type");
    if (type == request.headers.end() || type->second.rfind("application/octet-stream", 0) != 0) {
        return errorReply(415, "unsupported_media_type", "Send the image as application/octet-stream.");
    }
    if (request.body.empty()) return invalidRequest("No image was sent.");
    auto enhanced = fakeEnhancedJpeg(request.body);
    if (!enhanced) return errorReply(422, "unsupported_image", "This file could not be read as an image.");
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(enhanced->data()), enhanced->size());
    Json body{{"improved", true},        {"image_b64", b64},           {"phi_redactions", 1},
              {"moire_removed_pct", 0.0}, {"outcome", "enhanced"},      {"rotation_deg", 0}};
    g_free(b64);
    return jsonReply(std::move(body));
}

}  // namespace quorvane::devserver

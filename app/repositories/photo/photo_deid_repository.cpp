#include "app/repositories/photo/photo_deid_repository.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/api/vexo_instance.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using DeidJson = nlohmann::ordered_json;

constexpr const char* kCouldNotCheck = "We could not check this photo. Try again.";

platform::Options deidAnyStatus(std::optional<platform::ResponseType> type = std::nullopt) {
    platform::Options o;
    o.validateStatus = [](int) { return true; };
    o.responseType = type;
    return o;
}

// An error body as an object: decoded JSON as it is, text decoded, raw
// bytes decoded as strict UTF-8 first; anything else is no body.
std::optional<DeidJson> deidErrorBody(const platform::ResponseData& data) {
    std::string text;
    if (const DeidJson* json = data.json()) {
        if (json->is_object()) return *json;
        return std::nullopt;
    }
    if (const std::string* t = data.text()) {
        text = *t;
    } else if (const auto* bytes = data.bytes()) {
        text.assign(bytes->begin(), bytes->end());
        if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    DeidJson decoded = DeidJson::parse(text, nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object()) return std::nullopt;
    return decoded;
}

std::optional<std::string> deidNonEmptyText(const std::optional<DeidJson>& body, const char* key) {
    if (!body) return std::nullopt;
    auto it = body->find(key);
    if (it == body->end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

const PhotoDeidStatus& PhotoDeidStatus::unknownStatus() {
    static const PhotoDeidStatus s{};
    return s;
}

const PhotoDeidStatus& PhotoDeidStatus::errorStatus() {
    static const PhotoDeidStatus s{PhotoDeidState::error, 0, std::nullopt, PhotoExportVariant::enhanced};
    return s;
}

PhotoDeidStatus PhotoDeidStatus::fromJson(const DeidJson& body) {
    if (!body.is_object()) return unknownStatus();
    PhotoDeidStatus s;
    if (auto it = body.find("status"); it != body.end() && it->is_string()) {
        const std::string v = it->get<std::string>();
        s.state = v == "clear"        ? PhotoDeidState::clear
                  : v == "text_found" ? PhotoDeidState::textFound
                  : v == "error"      ? PhotoDeidState::error
                                      : PhotoDeidState::unknown;
    }
    if (auto it = body.find("textRegions"); it != body.end() && it->is_number())
        s.textRegions = static_cast<int>(it->get<double>());
    if (auto it = body.find("detector"); it != body.end() && it->is_string()) s.detector = it->get<std::string>();
    if (auto it = body.find("variant"); it != body.end() && it->is_string() && it->get<std::string>() == "original")
        s.variant = PhotoExportVariant::original;
    return s;
}

platform::Future<PhotoDeidStatus> PhotoDeidRepositoryImpl::check(std::string photoId, bool refresh) {
    if (photoId.empty()) co_return PhotoDeidStatus::unknownStatus();
    auto api = api_;
    platform::QueryParameters query;
    if (refresh) query.push_back({"refresh", {"true"}});
    std::optional<platform::Response> answer;
    try {
        auto pending = api->client()->get(Endpoints::photosDeidCheck(photoId), query, deidAnyStatus());
        answer = co_await std::move(pending);
    } catch (const platform::VexoException&) {
        co_return PhotoDeidStatus::errorStatus();
    }
    if (answer->statusCode != 200) co_return PhotoDeidStatus::errorStatus();
    const DeidJson* body = answer->data.json();
    co_return body ? PhotoDeidStatus::fromJson(*body) : PhotoDeidStatus::unknownStatus();
}

platform::Future<std::optional<std::string>> PhotoDeidRepositoryImpl::authorizeExport(std::string photoId) {
    if (photoId.empty()) co_return std::string(kCouldNotCheck);
    auto api = api_;
    std::optional<platform::Response> answer;
    try {
        auto pending = api->client()->post(Endpoints::photosExport(photoId), platform::RequestData::json(DeidJson{{"attested", true}}),
                                 {}, deidAnyStatus(platform::ResponseType::bytes));
        answer = co_await std::move(pending);
    } catch (const platform::VexoException&) {
        co_return std::string(kCouldNotCheck);
    }
    if (answer->statusCode == 200) co_return std::nullopt;
    const std::optional<DeidJson> body = deidErrorBody(answer->data);
    const std::optional<std::string> message = deidNonEmptyText(body, "message");
    const auto code = body ? body->find("code") : DeidJson::const_iterator();
    if (body && code != body->end() && code->is_string() && code->get<std::string>() == "watermarks_disabled")
        co_return message.value_or("Exporting cards is turned off right now. Try again later.");
    co_return message.value_or(kCouldNotCheck);
}

PhotoExportVariant drawnVariantFor(const PhotoModel& photo) {
    const auto enhanced = photo.resolvedEnhancedUrl();
    if (photo.displayVariant != std::optional<std::string>("original") && enhanced && !enhanced->empty())
        return PhotoExportVariant::enhanced;
    return PhotoExportVariant::original;
}

std::string drawnUrlFor(const PhotoModel& photo) {
    const auto enhanced = photo.resolvedEnhancedUrl();
    if (drawnVariantFor(photo) == PhotoExportVariant::enhanced && enhanced) return *enhanced;
    return photo.url();
}

std::optional<std::string> deidReasonFor(const PhotoDeidStatus& status) {
    switch (status.state) {
        case PhotoDeidState::unknown: return std::string("Checking this photo for patient information.");
        case PhotoDeidState::clear: return std::nullopt;
        case PhotoDeidState::textFound:
            return std::string(
                "This photo has text burned in (a name, a date, a clinic label). Remove it before exporting.");
        case PhotoDeidState::error: return std::string(kCouldNotCheck);
    }
    return std::nullopt;
}

const platform::Provider<std::shared_ptr<PhotoDeidRepository>> photoDeidRepositoryProvider(
    "photoDeidRepositoryProvider", [](platform::Ref ref) -> std::shared_ptr<PhotoDeidRepository> {
        return std::make_shared<PhotoDeidRepositoryImpl>(ref.notifier(vexoInstanceProvider(std::nullopt)));
    });

const platform::FutureProviderFamily<PhotoDeidStatus, std::string> photoDeidStatusProvider(
    "photoDeidStatusProvider",
    [](platform::Ref ref, std::string photoId) -> platform::Future<PhotoDeidStatus> {
        if (photoId.empty()) return platform::makeReadyFuture(PhotoDeidStatus::unknownStatus());
        return ref.watch(photoDeidRepositoryProvider)->check(std::move(photoId), false);
    },
    platform::Lifetime::autoDispose);

}  // namespace quorvane

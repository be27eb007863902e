#include "app/services/enhance_preview/enhance_preview_service.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/http/vexo.h"
#include "platform/image/image_jobs.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

const Json* fieldOf(const Json& json, const char* key) {
    auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

void requireNumber(const Json& value, const char* key) {
    if (!value.is_number()) throw std::invalid_argument(std::string("preview response: ") + key + " is not a number");
}

}  // namespace

EnhancePreviewResult EnhancePreviewResult::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("preview response is not an object");
    EnhancePreviewResult r;
    if (const Json* improved = fieldOf(json, "improved")) {
        if (!improved->is_boolean()) throw std::invalid_argument("preview response: improved is not a boolean");
        r.improved = improved->get<bool>();
    }
    const Json* image = fieldOf(json, "image_b64");
    if (image && !image->is_string()) throw std::invalid_argument("preview response: image_b64 is not text");
    if (!image || image->get<std::string>().empty()) throw std::runtime_error("preview response missing image_b64");
    gsize length = 0;
    guchar* raw = g_base64_decode(image->get<std::string>().c_str(), &length);
    r.imageBytes.assign(raw, raw + length);
    g_free(raw);
    if (const Json* n = fieldOf(json, "phi_redactions")) {
        requireNumber(*n, "phi_redactions");
        r.phiRedactions = static_cast<std::int64_t>(n->get<double>());
    }
    if (const Json* n = fieldOf(json, "moire_removed_pct")) {
        requireNumber(*n, "moire_removed_pct");
        r.moireRemovedPct = n->get<double>();
    }
    if (const Json* t = fieldOf(json, "outcome")) {
        if (!t->is_string()) throw std::invalid_argument("preview response: outcome is not text");
        r.outcome = t->get<std::string>();
    }
    if (const Json* n = fieldOf(json, "rotation_deg")) {
        requireNumber(*n, "rotation_deg");
        r.rotationDeg = static_cast<std::int64_t>(n->get<double>());
    }
    return r;
}

ImagingCapabilityAnswer imagingCapabilityAnswerFor(std::optional<int> status, const Json* body) {
    if (!status || *status == 0 || *status >= 500) return ImagingCapabilityAnswer::unreachable;
    if (*status != 200) return ImagingCapabilityAnswer::off;
    if (!body || !body->is_object()) return ImagingCapabilityAnswer::off;
    auto enabled = body->find("enabled");
    if (enabled != body->end() && enabled->is_boolean() && enabled->get<bool>()) return ImagingCapabilityAnswer::on;
    return ImagingCapabilityAnswer::off;
}

platform::Future<ImagingCapabilityAnswer> EnhancePreviewService::probe() const {
    auto getF = api_->get("/photos/enhance_preview");
    auto limited = platform::timeout(std::move(getF), kImagingProbeLimit);
    std::optional<platform::Response> reply;
    std::optional<int> failedStatus;
    std::optional<Json> failedBody;
    bool answered = false;
    try {
        reply = co_await std::move(limited);
        answered = true;
    } catch (const platform::VexoException& e) {
        if (e.response) {
            failedStatus = e.response->statusCode;
            if (const Json* j = e.response->data.json()) failedBody = *j;
        }
    } catch (...) {
        // No reply at all (a timeout, no connection): judged as one without a status.
        platform::noteIgnoredFailure("imaging capability probe", std::current_exception());
    }
    if (answered) co_return imagingCapabilityAnswerFor(reply->statusCode, reply->data.json());
    co_return imagingCapabilityAnswerFor(failedStatus, failedBody ? &*failedBody : nullptr);
}

platform::Future<EnhancePreviewResponse> EnhancePreviewService::preview(std::vector<std::uint8_t> bytes) const {
    std::optional<platform::image::SanitizedImage> clean;
    try {
        auto sanitizeF = platform::image::sanitizeForUploadAsync(std::move(bytes));
        clean = co_await std::move(sanitizeF);
    } catch (...) {
        platform::noteIgnoredFailure("preview image sanitizing", std::current_exception());
    }
    if (!clean) co_return EnhancePreviewResponse{std::nullopt, EnhancePreviewFailure::transient};
    platform::Options options;
    options.contentType = "application/octet-stream";
    std::optional<platform::Response> reply;
    int failedStatus = 0;
    try {
        auto postF = api_->post("/photos/enhance_preview", platform::RequestData::bytes(std::move(clean->bytes)), {},
                                options);
        reply = co_await std::move(postF);
    } catch (const platform::VexoException& e) {
        failedStatus = e.statusCode();
    } catch (...) {
        // No reply at all: a transient failure, as an answer without a status.
        platform::noteIgnoredFailure("enhance preview request", std::current_exception());
    }
    if (!reply) {
        co_return EnhancePreviewResponse{std::nullopt, failedStatus == 503 ? EnhancePreviewFailure::unavailable
                                                                           : EnhancePreviewFailure::transient};
    }
    const Json* body = reply->data.json();
    if (reply->statusCode != 200 || !body) co_return EnhancePreviewResponse{std::nullopt, EnhancePreviewFailure::transient};
    std::optional<EnhancePreviewResult> result;
    platform::bestEffort("enhance preview decoding", [&] { result = EnhancePreviewResult::fromJson(*body); });
    if (result) co_return EnhancePreviewResponse{std::move(*result), std::nullopt};
    co_return EnhancePreviewResponse{std::nullopt, EnhancePreviewFailure::transient};
}

const platform::Provider<std::shared_ptr<EnhancePreviewService>> enhancePreviewServiceProvider(
    "enhancePreviewServiceProvider", [](platform::Ref ref) {
        return std::make_shared<EnhancePreviewService>(ref.watch(vexoInstanceProvider(std::nullopt)));
    });

const platform::FutureProvider<ImagingCapabilityAnswer> imagingCapabilityProbeProvider(
    "imagingCapabilityProbeProvider",
    [](platform::Ref ref) { return ref.read(enhancePreviewServiceProvider)->probe(); }, platform::Lifetime::kept);

const platform::FutureProvider<bool> imagingPipelineCapabilityProvider(
    "imagingPipelineCapabilityProvider", [](platform::Ref ref) {
        return ref.watchFuture(imagingCapabilityProbeProvider).then([](ImagingCapabilityAnswer a) {
            return a == ImagingCapabilityAnswer::on;
        });
    });

const platform::NotifierProvider<EnhancePreviewLatch> enhancePreviewLatchedOffProvider(
    "enhancePreviewLatchedOffProvider", platform::Lifetime::kept);

const platform::Provider<bool> enhancePreviewAvailableProvider("enhancePreviewAvailableProvider", [](platform::Ref ref) {
    if (ref.watch(enhancePreviewLatchedOffProvider)) return false;
    const auto capability = ref.watch(imagingPipelineCapabilityProvider);
    const bool* on = capability.isLoading() ? nullptr : capability.valueOrNull();
    return on && *on;
});

void recheckImagingCapabilityAfterFailure(platform::ProviderContainer& container) {
    if (!platform::exists(container, imagingCapabilityProbeProvider)) return;
    const auto probe = platform::read(container, imagingCapabilityProbeProvider);
    if (probe.isLoading()) return;
    const ImagingCapabilityAnswer* answer = probe.valueOrNull();
    if (probe.hasError() || (answer && *answer == ImagingCapabilityAnswer::unreachable))
        platform::invalidate(container, imagingCapabilityProbeProvider);
}

}  // namespace quorvane

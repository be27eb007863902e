// The signed four-step upload: sanitise on a worker, ask for a signed URL,
// PUT the bytes straight to storage on a client without credentials,
// finalize with retries. Every ending is an outcome; reports and logs name
// the step, statuses, ids and length, never a URL (a signed URL is a write
// capability).
#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/api/endpoints.h"
#include "app/core/buses/app_buses.h"
#include "app/repositories/gallery/gallery_internal.h"
#include "app/utils/photo_upload.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/http/vexo.h"
#include "platform/image/image_jobs.h"
#include "platform/image/jpeg_metadata_strip.h"

namespace quorvane {

using Json = nlohmann::ordered_json;
using platform::Future;
using namespace gallery_detail;
using namespace std::chrono_literals;

namespace {

constexpr int kFinalizeAttempts = 3;
constexpr platform::Duration kProgressInterval = 33ms;  // about 30 a second
constexpr const char* kUndecodable = "This file type can't be de-identified; export as JPEG.";

struct StepRecord {
    std::string step = "init";
    std::string clientPhotoId;
    std::optional<std::string> serverPhotoId;
    std::optional<int> requestStatus;
    std::optional<int> gcsStatus;
    std::optional<int> finalizeStatus;
    std::int64_t byteLength = 0;
};

platform::sentry::Value orNull(const std::optional<int>& v) {
    return v ? platform::sentry::Value(*v) : platform::sentry::Value(nullptr);
}

// The failure without its request: kind and status kept (so expected noise
// is still recognised), URL, query, headers and body dropped.
std::exception_ptr withoutRequest(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        platform::RequestOptions bare;
        bare.method = e.requestOptions.method;
        std::optional<platform::Response> response;
        if (e.response) {
            response.emplace();
            response->statusCode = e.response->statusCode;
        }
        return std::make_exception_ptr(platform::VexoException(e.type, bare, response));
    } catch (...) {
        return failure;
    }
}

void checkpoint(const std::optional<platform::CancelToken>& token) {
    if (token && token->isCancelled()) {
        throw platform::VexoException::cancel(platform::RequestOptions{}, token->reason().value_or("cancelled"));
    }
}

bool retryableFinalize(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        using T = platform::VexoExceptionType;
        switch (e.type) {
            case T::connectionTimeout:
            case T::sendTimeout:
            case T::receiveTimeout:
            case T::connectionError:
            case T::unknown: return true;
            case T::badResponse: {
                int s = e.statusCode();
                return s == 502 || s == 503 || s == 504;
            }
            case T::badCertificate:
            case T::cancel: return false;
            default: return true;
        }
    } catch (...) {
        return true;
    }
}

// Clamped into [0, 1] and thinned to about 30 calls a second; the end
// always gets through.
platform::ProgressCallback throttled(UploadProgress onProgress, std::int64_t byteLength) {
    if (!onProgress) return {};
    auto last = std::make_shared<std::optional<platform::MonoTime>>();
    return [onProgress = std::move(onProgress), byteLength, last](std::int64_t sent, std::int64_t total) {
        const double denominator = total >= 1 ? double(total) : double(std::max<std::int64_t>(byteLength, 1));
        const double fraction = std::clamp(double(sent) / denominator, 0.0, 1.0);
        const platform::MonoTime now = platform::EventLoop::current().now();
        if (fraction < 1.0 && *last && now - **last < kProgressInterval) return;
        *last = now;
        onProgress(fraction);
    };
}

Json requestBody(const PhotoModel& photo, const std::string& contentType, const UploadOptions& options) {
    Json body{{"id", photo.id},
              {"parentId", photo.parentId ? Json(*photo.parentId) : Json(nullptr)},
              {"name", neutralPhotoName(contentType)},
              {"contentType", contentType},
              {"isPrimary", photo.isPrimary},
              {"displayOrder", photo.displayOrder}};
    if (photo.cdtCode) body["cdtCode"] = *photo.cdtCode;
    if (photo.procedureStage) body["procedureStage"] = *photo.procedureStage;
    if (photo.caption) body["caption"] = *photo.caption;
    if (auto tooth = universalToothNumberOrNull(photo.toothNumber)) body["toothNumber"] = *tooth;
    if (photo.displayVariant) body["displayVariant"] = *photo.displayVariant;
    if (options.usage) body["usage"] = *options.usage;
    return body;
}

platform::Headers requiredHeaders(const Json& reply) {
    platform::Headers headers;
    auto it = reply.find("requiredHeaders");
    if (it == reply.end() || !it->is_object()) return headers;
    for (const auto& [name, value] : it->items()) {
        if (value.is_null()) continue;
        headers.set(name, value.is_string() ? value.get<std::string>() : value.dump());
    }
    return headers;
}

void logFailure(const StepRecord& rec, std::exception_ptr failure) {
    auto text = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("null"); };
    logError("[GalleryRepository] uploadPhoto() failed: step=" + rec.step + " clientPhotoId=" + rec.clientPhotoId +
             " serverPhotoId=" + rec.serverPhotoId.value_or("null") + " requestStatusCode=" + text(rec.requestStatus) +
             " gcsStatusCode=" + text(rec.gcsStatus) + " finalizeStatusCode=" + text(rec.finalizeStatus) +
             " byteLength=" + std::to_string(rec.byteLength) + " error=" + describeFailure(failure));
}

void reportFailure(const StepRecord& rec, std::exception_ptr failure) {
    platform::sentry::ValueMap extras;
    extras.set("step", rec.step);
    extras.set("clientPhotoId", rec.clientPhotoId);
    extras.set("serverPhotoId", rec.serverPhotoId ? platform::sentry::Value(*rec.serverPhotoId)
                                                   : platform::sentry::Value(nullptr));
    extras.set("requestStatusCode", orNull(rec.requestStatus));
    extras.set("gcsStatusCode", orNull(rec.gcsStatus));
    extras.set("finalizeStatusCode", orNull(rec.finalizeStatus));
    extras.set("byteLength", platform::sentry::Value(static_cast<long long>(rec.byteLength)));
    report(withoutRequest(failure), "uploadPhoto()", std::move(extras));
    logFailure(rec, failure);
}

// On the imaging workers, reading the bytes in place.
Future<UploadBytes> prepareOnWorkers(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t maxPixels) {
    return platform::image::imagingPool().run(
        [bytes = std::move(bytes), maxPixels] { return prepareUploadBytes(bytes, maxPixels); });
}

PhotoUploadOutcome rejected(std::string reason, const PhotoModel& photo, const std::shared_ptr<AppBuses>& announceOn) {
    if (announceOn) announceOn->publishUploadRejected(photo.localOriginalName.value_or(""), reason);
    PhotoUploadOutcome out;
    out.rejectionReason = std::move(reason);
    return out;
}

}  // namespace

UploadBytes prepareUploadBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t maxPixels) {
    if (const auto frame = platform::image::jpegWithoutMetadata(*bytes)) {
        // The same checks as the strip's: the header agrees and the pixel
        // cap holds (sanitising again reports one that does not).
        const auto header = platform::image::readHeader(*bytes);
        if (header && header->format == platform::image::ImageFormat::jpeg && header->width == frame->width &&
            header->height == frame->height &&
            std::uint64_t(header->width) * std::uint64_t(header->height) <= maxPixels)
            return UploadBytes{std::move(bytes), "image/jpeg"};
    }
    platform::image::SanitizedImage clean = platform::image::sanitizeForUpload(*bytes, maxPixels);
    return UploadBytes{std::make_shared<const std::vector<std::uint8_t>>(std::move(clean.bytes)), clean.mimeType};
}

std::string gallery_detail::describeFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::VexoException& e) {
        return std::string(platform::toString(e.type)) + (e.response ? " status " + std::to_string(e.statusCode()) : "");
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

Future<PhotoUploadOutcome> runPhotoUpload(std::shared_ptr<const GalleryRepositoryImpl::Parts> parts, PhotoModel photo,
                                          UploadProgress onProgress, UploadOptions options) {
    StepRecord rec;
    rec.clientPhotoId = photo.id;
    const auto& token = options.cancelToken;
    std::exception_ptr failure;
    // Refusals are announced on the buses of the repository's container.
    const std::shared_ptr<AppBuses> announceOn = options.announceRejection ? parts->options.buses : nullptr;
    try {
        // init: the bytes, made fit to leave the device.
        // Moved or shared, never copied: the photo is megabytes and this runs
        // on the UI loop.
        std::shared_ptr<const std::vector<std::uint8_t>> source =
            photo.body ? std::make_shared<const std::vector<std::uint8_t>>(std::move(*photo.body)) : options.sharedBody;
        if (!source) throw std::runtime_error("PhotoModel.body is null — cannot upload without image bytes");
        if (source->empty()) throw std::runtime_error("PhotoModel.body is empty — refusing to upload 0-byte photo");
        std::optional<UploadBytes> clean;
        std::optional<platform::image::ImageError::Kind> imageFailure;
        const auto& prepared = options.prepared;
        if (!photo.body && prepared && prepared->maxPixels <= parts->options.imaging.maxPixels) {
            clean = UploadBytes{std::move(source), prepared->mimeType};
        } else {
            try {
                auto pendingClean = prepareOnWorkers(std::move(source), parts->options.imaging.maxPixels);
                clean = co_await std::move(pendingClean);
            } catch (const platform::image::ImageError& e) {
                imageFailure = e.kind;
            }
        }
        if (imageFailure == platform::image::ImageError::Kind::tooLarge) {
            logWarning("[GalleryRepository] uploadPhoto(): image above the pixel cap, not sent (clientPhotoId=" +
                     rec.clientPhotoId + ")");
            co_return PhotoUploadOutcome{.tooLarge = true};
        }
        if (imageFailure) co_return rejected(kUndecodable, photo, announceOn);
        rec.byteLength = static_cast<std::int64_t>(clean->bytes->size());

        rec.step = "request";
        checkpoint(token);
        auto pendingRequest = parts->api->client()->post(
            "/photos/upload/request", platform::RequestData::json(requestBody(photo, clean->mimeType, options)), {},
            {}, token);
        platform::Response requestReply = co_await std::move(pendingRequest);
        rec.requestStatus = requestReply.statusCode;
        const Json* reply = requestReply.data.json();
        if (reply == nullptr || !reply->is_object()) {
            throw std::runtime_error(std::string("upload_url returned non-map body: ") +
                                     (reply ? reply->type_name() : "text"));
        }
        auto photoId = reply->find("photoId");
        auto signedUrl = reply->find("signedUrl");
        if (photoId == reply->end() || !photoId->is_string() || signedUrl == reply->end() || !signedUrl->is_string()) {
            throw std::runtime_error("upload_url response missing photoId or signedUrl");
        }
        rec.serverPhotoId = photoId->get<std::string>();
        const std::string putUrl = signedUrl->get<std::string>();

        if (auto max = reply->find("maxUploadBytes"); max != reply->end() && !max->is_null()) {
            if (!max->is_number_integer()) throw std::runtime_error("upload_url response has a bad maxUploadBytes");
            if (rec.byteLength > max->get<std::int64_t>()) {
                rec.step = "preflight_size_reject";
                auto pendingDelete = deletePhotoRecord(parts, *rec.serverPhotoId);
                co_await std::move(pendingDelete);
                logWarning("[GalleryRepository] uploadPhoto(): " + std::to_string(rec.byteLength) +
                         " bytes is over the server's limit (serverPhotoId=" + *rec.serverPhotoId + ")");
                co_return PhotoUploadOutcome{.tooLarge = true};
            }
        }
        if (!isTrustedStorageUrl(putUrl, parts->options.imaging)) {
            throw std::logic_error("the signed URL's host is not the storage host; the PUT is refused");
        }
        platform::Options put;
        put.headers = requiredHeaders(*reply);
        put.responseType = platform::ResponseType::text;
        put.validateStatus = [](int s) { return s >= 200 && s < 300; };
        put.followRedirects = false;
        checkpoint(token);

        rec.step = "gcs_put";
        auto pendingPut = parts->storage->put(putUrl, platform::RequestData::bytes(std::move(clean->bytes)), {}, put,
                                              token, throttled(std::move(onProgress), rec.byteLength));
        platform::Response putReply = co_await std::move(pendingPut);
        rec.gcsStatus = putReply.statusCode;
        checkpoint(token);

        rec.step = "finalize";
        const std::string finalizePath = "/photos/upload/" + Endpoints::seg(*rec.serverPhotoId) + "/finalize";
        std::optional<platform::Response> finalized;
        for (int attempt = 1; !finalized; ++attempt) {
            std::exception_ptr attemptFailure;
            try {
                auto pendingFinalize = parts->api->client()->post(finalizePath, {}, {}, {}, token);
                finalized = co_await std::move(pendingFinalize);
                rec.finalizeStatus = finalized->statusCode;
            } catch (...) {
                attemptFailure = std::current_exception();
            }
            if (finalized) break;
            rec.finalizeStatus = platform::responseStatusOf(attemptFailure);
            if (attempt >= kFinalizeAttempts || (token && token->isCancelled()) || !retryableFinalize(attemptFailure)) {
                std::rethrow_exception(attemptFailure);
            }
            auto wait = platform::delay(finalizeBackoff(parts->options.finalizeBaseDelay, attempt));
            co_await std::move(wait);
        }
        PhotoModel stored = photo;
        stored.id = *rec.serverPhotoId;
        stored.body = std::vector<std::uint8_t>{};
        if (const Json* done = finalized->data.json(); done && done->is_object()) {
            if (auto url = done->find("url"); url != done->end() && url->is_string()) stored.signedUrl = url->get<std::string>();
        }
        co_return PhotoUploadOutcome{.photo = std::move(stored)};
    } catch (...) {
        failure = std::current_exception();
    }

    PhotoUploadOutcome outcome;
    try {
        if ((token && token->isCancelled()) || isCancel(failure)) co_return PhotoUploadOutcome{.cancelled = true};
        if (rec.step == "request" && !rec.requestStatus) rec.requestStatus = platform::responseStatusOf(failure);
        if (rec.step == "gcs_put") rec.gcsStatus = platform::responseStatusOf(failure);
        if (rec.serverPhotoId && rec.step != "finalize") {
            auto pendingDelete = deletePhotoRecord(parts, *rec.serverPhotoId);
            co_await std::move(pendingDelete);
        }
        outcome.rejectionReason = uploadRejectionReason(failure, rec.step);
        if (outcome.rejectionReason && announceOn)
            announceOn->publishUploadRejected(photo.localOriginalName.value_or(""), *outcome.rejectionReason);
        reportFailure(rec, failure);
        outcome.refusal = PhiRefusal::fromVexoException(failure);
    } catch (...) {
        // Even a fault of the failure path ends as an outcome.
        platform::noteIgnoredFailure("upload failure handling", std::current_exception());
    }
    co_return outcome;
}

}  // namespace quorvane

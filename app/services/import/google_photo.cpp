#include "app/services/import/google_photo.h"

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/services/auth/social/social_auth.h"
#include "platform/http/vexo.h"
#include "platform/http/vexo_exception.h"
#include "platform/state/providers.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

namespace {

const char* describe(StoredGooglePhotoError error) {
    switch (error) {
        case StoredGooglePhotoError::noPicture:
            return "StoredGooglePhotoException(noPicture)";
        case StoredGooglePhotoError::unusable:
            return "StoredGooglePhotoException(unusable)";
        case StoredGooglePhotoError::rateLimited:
            return "StoredGooglePhotoException(rateLimited)";
        case StoredGooglePhotoError::failed:
            break;
    }
    return "StoredGooglePhotoException(failed)";
}

constexpr const char* kImportPath = "/users/me/avatar/import";

// The HTTP failure as our error; anything else is left alone.
[[noreturn]] void rethrowMapped(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::VexoException& e) {
        if (e.type == platform::VexoExceptionType::badResponse && e.response)
            throw StoredGooglePhotoException(storedGooglePhotoErrorForStatus(e.response->statusCode));
        throw StoredGooglePhotoException(StoredGooglePhotoError::failed);
    }
}

}  // namespace

StoredGooglePhotoException::StoredGooglePhotoException(StoredGooglePhotoError error)
    : std::runtime_error(describe(error)), error_(error) {}

StoredGooglePhotoError storedGooglePhotoErrorForStatus(int status) {
    switch (status) {
        case 404:
            return StoredGooglePhotoError::noPicture;
        case 422:
        case 502:
            return StoredGooglePhotoError::unusable;
        case 429:
            return StoredGooglePhotoError::rateLimited;
        default:
            return StoredGooglePhotoError::failed;
    }
}

StoredGooglePhotoService::StoredGooglePhotoService(std::shared_ptr<platform::Vexo> api) : api_(std::move(api)) {}

platform::Future<std::vector<std::uint8_t>> StoredGooglePhotoService::preview() {
    std::shared_ptr<platform::Vexo> api = api_;
    platform::Options options;
    options.responseType = platform::ResponseType::bytes;
    std::optional<platform::Response> response;
    std::exception_ptr failure;
    try {
        auto sent = api->get(kImportPath, {{"provider", {"google"}}}, options);
        response = co_await std::move(sent);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) rethrowMapped(failure);
    const std::vector<std::uint8_t>* bytes = response->data.bytes();
    if (!bytes || bytes->empty()) throw StoredGooglePhotoException(StoredGooglePhotoError::failed);
    co_return *bytes;
}

platform::Future<std::optional<std::string>> StoredGooglePhotoService::importPhoto() {
    std::shared_ptr<platform::Vexo> api = api_;
    std::optional<platform::Response> response;
    std::exception_ptr failure;
    try {
        auto sent = api->post(kImportPath, nlohmann::ordered_json{{"provider", "google"}});
        response = co_await std::move(sent);
    } catch (const platform::VexoException&) {
        failure = std::current_exception();
    }
    if (failure) rethrowMapped(failure);
    const nlohmann::ordered_json* json = response->data.json();
    if (!json || !json->is_object()) co_return std::nullopt;
    auto url = json->find("url");
    // No "url": imported, with no address to give; a "url" of another type
    // is not an answer this client understands.
    if (url == json->end()) co_return std::nullopt;
    if (!url->is_string()) throw std::runtime_error("type error: the import's \"url\" is not text");
    co_return url->get<std::string>();
}

const platform::Provider<std::shared_ptr<StoredGooglePhotoService>> storedGooglePhotoServiceProvider(
    "storedGooglePhotoServiceProvider", [](platform::Ref ref) {
        return std::make_shared<StoredGooglePhotoService>(ref.read(vexoInstanceProvider(std::nullopt)));
    });

const platform::FutureProvider<bool> googlePhotoAvailableProvider(
    "googlePhotoAvailableProvider", [](platform::Ref ref) -> platform::Future<bool> {
        try {
            auto methods = ref.watchFuture(signInMethodsProvider);
            std::optional<SignInMethods> answer = co_await std::move(methods);
            co_return answer && answer->googlePictureAvailable;
        } catch (...) {
            co_return false;
        }
    });

const platform::NotifierProvider<GooglePhotoOfferPending> googlePhotoOfferPendingProvider(
    "googlePhotoOfferPendingProvider", platform::Lifetime::kept);

platform::Future<std::vector<std::uint8_t>> GooglePhotoImportService::pickPhoto() {
    return platform::makeFailedFuture<std::vector<std::uint8_t>>(
        std::runtime_error("the cloud photo picker is not supported on the desktop"));
}

const platform::Provider<std::shared_ptr<GooglePhotoImportService>> googlePhotoImportServiceProvider(
    "googlePhotoImportServiceProvider", [](platform::Ref) { return std::make_shared<GooglePhotoImportService>(); });

}  // namespace quorvane

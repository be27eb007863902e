#pragma once
// The member's Google photo as the backend holds it: whether there is one
// (from the sign-in methods), a preview of its bytes, and the import that
// makes it the profile photo. Also the flag a Google sign-in arms so the
// main page offers it once, and the desktop's cloud photo picker, which
// is not supported.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/state/notifier_provider.h"

namespace platform {
class Vexo;
}

namespace quorvane {

enum class StoredGooglePhotoError { noPicture, unusable, rateLimited, failed };

class StoredGooglePhotoException : public std::runtime_error {
public:
    explicit StoredGooglePhotoException(StoredGooglePhotoError error);
    StoredGooglePhotoError error() const { return error_; }

private:
    StoredGooglePhotoError error_;
};

// 404 noPicture, 422 and 502 unusable, 429 rateLimited, anything else failed.
StoredGooglePhotoError storedGooglePhotoErrorForStatus(int status);

class StoredGooglePhotoService {
public:
    // `api`: the REST client of the API base.
    explicit StoredGooglePhotoService(std::shared_ptr<platform::Vexo> api);
    virtual ~StoredGooglePhotoService() = default;
    // GET /users/me/avatar/import?provider=google, as bytes; fails with
    // StoredGooglePhotoException (an empty answer is `failed`).
    virtual platform::Future<std::vector<std::uint8_t>> preview();
    // POST /users/me/avatar/import {"provider": "google"}: the answer's
    // "url", none when the answer is not an object. HTTP failures map as
    // for the preview; other failures pass through.
    virtual platform::Future<std::optional<std::string>> importPhoto();

private:
    std::shared_ptr<platform::Vexo> api_;
};

extern const platform::Provider<std::shared_ptr<StoredGooglePhotoService>> storedGooglePhotoServiceProvider;

// The `googlePictureAvailable` of the member's sign-in methods; false when
// there are none or they could not be read.
extern const platform::FutureProvider<bool> googlePhotoAvailableProvider;

// Set by a Google sign-in, cleared by the offer before it looks.
class GooglePhotoOfferPending : public platform::Notifier<bool> {
public:
    bool build() override { return false; }
    void arm() { setState(true); }
    void clear() { setState(false); }
};
extern const platform::NotifierProvider<GooglePhotoOfferPending> googlePhotoOfferPendingProvider;

// Importing from a cloud photo source: its picker is not there on the desktop.
class GooglePhotoImportService {
public:
    virtual ~GooglePhotoImportService() = default;
    virtual bool pickerSupported() const { return false; }
    // Fails at once on the desktop.
    virtual platform::Future<std::vector<std::uint8_t>> pickPhoto();
};
extern const platform::Provider<std::shared_ptr<GooglePhotoImportService>> googlePhotoImportServiceProvider;

}  // namespace quorvane

#pragma once
// Whether a case photo may appear on an exported card: the backend's check
// for burned-in text, and its authorisation of one export. Neither call
// fails for an answer of the backend or a lost connection.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/models/photo/photo_model.h"
#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class VexoInstance;

enum class PhotoDeidState { unknown, clear, textFound, error };
enum class PhotoExportVariant { original, enhanced };

struct PhotoDeidStatus {
    PhotoDeidState state = PhotoDeidState::unknown;
    int textRegions = 0;
    std::optional<std::string> detector;
    PhotoExportVariant variant = PhotoExportVariant::enhanced;

    bool operator==(const PhotoDeidStatus&) const = default;
    bool allowsPhoto() const { return state == PhotoDeidState::clear; }

    static const PhotoDeidStatus& unknownStatus();
    static const PhotoDeidStatus& errorStatus();
    // Each field on its own: a wrong type in one never discards the others;
    // a body that is not an object is the unknown status.
    static PhotoDeidStatus fromJson(const nlohmann::ordered_json& body);
};

class PhotoDeidRepository {
public:
    virtual ~PhotoDeidRepository() = default;
    virtual platform::Future<PhotoDeidStatus> check(std::string photoId, bool refresh = false) = 0;
    // None: authorised. Otherwise the reason to show, and nothing is exported.
    virtual platform::Future<std::optional<std::string>> authorizeExport(std::string photoId) = 0;
};

class PhotoDeidRepositoryImpl final : public PhotoDeidRepository {
public:
    explicit PhotoDeidRepositoryImpl(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}
    platform::Future<PhotoDeidStatus> check(std::string photoId, bool refresh) override;
    platform::Future<std::optional<std::string>> authorizeExport(std::string photoId) override;

private:
    std::shared_ptr<VexoInstance> api_;
};

// The variant a card draws: the enhanced one unless the photo shows its
// original or has no enhanced URL.
PhotoExportVariant drawnVariantFor(const PhotoModel& photo);
std::string drawnUrlFor(const PhotoModel& photo);
// The sentence for a status; none when the photo is clear.
std::optional<std::string> deidReasonFor(const PhotoDeidStatus& status);

extern const platform::Provider<std::shared_ptr<PhotoDeidRepository>> photoDeidRepositoryProvider;
// One entry per photo id, disposed when unwatched; an empty id is unknown
// without a call.
extern const platform::FutureProviderFamily<PhotoDeidStatus, std::string> photoDeidStatusProvider;

}  // namespace quorvane

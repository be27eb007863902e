#pragma once
// The enhance area: the imaging pipeline's capability probe and previews
// (an image in as application/octet-stream, a brightened copy made with
// libvips out as base64 with fixed statistics), and the enhanced version of
// every finalized photo, which turns up `readyAfterSeconds` after finalize
// on the server's clock. Both routes need a signed-in member; nothing is
// seeded, since seed photos are never enhanced.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "devserver/server/area.h"
#include "devserver/areas/enhance_preview/enhance_settings.h"
#include "devserver/areas/photo/photo_store.h"
#include "devserver/server/router.h"

namespace quorvane::devserver {

class EnhanceApi : public Area {
public:
    explicit EnhanceApi(AreaContext& context);
    static std::vector<AreaSetting> settings() { return enhanceSettingDeclarations(); }
    std::string name() const override { return "enhance"; }
    void addRoutes(Router& router) override;

private:
    ApiReply probe(const ApiRequest& request) const;
    ApiReply preview(const ApiRequest& request) const;

    EnhanceSettings settings_;
};

// The fake enhancement: upright, a little brighter (each level times the
// gain, plus the offset), as JPEG; none for bytes that do not decode.
inline constexpr double kEnhanceGain = 1.08;
inline constexpr double kEnhanceOffset = 6.0;
std::optional<std::string> fakeEnhancedJpeg(const std::string& bytes);

// The stored object name of a photo's enhanced version.
inline constexpr const char* kEnhancedTier = "enhanced";

// The record's enhancement fields: "enhanceStatus" "pending" until the time
// has come, then "enhancedUrl" (signed by `signGet` for the
// storage path it is given) and "enhance" {"phi_redactions": 1,
// "phi_redaction_reasons": ["name_tag"]}. Photos never enhanced get none.
void addPhotoEnhancement(nlohmann::ordered_json& record, const StoredPhoto& photo, std::int64_t now,
                         const std::function<std::string(const std::string& path)>& signGet);

}  // namespace quorvane::devserver

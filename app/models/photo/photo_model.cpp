#include "app/models/photo/photo_model.h"

#include <functional>

#include "app/utils/date_utils.h"
#include "app/utils/json_fields.h"

namespace quorvane {
namespace {

using json_fields::Json;

std::optional<std::string> textOrNull(const Json& json, const char* key) {
    return json_fields::optText(json_fields::firstNonNull(json, {key}));
}

}  // namespace

PhotoModel PhotoModel::fromJson(const Json& json, const platform::Clock& clock) {
    if (!json.is_object()) throw json_fields::JsonTypeError("photo", "an object");
    PhotoModel p;
    const Json* id = json_fields::find(json, "id");
    if (id == nullptr) throw json_fields::JsonTypeError("id", "present");
    p.id = json_fields::asText(*id, "id");

    std::optional<platform::DateTime> created;
    if (const Json* c = json_fields::nonNull(json, "createdAt")) created = dateTimeFromJson(*c);
    p.createdAt = created ? *created : clock.now().toUtc().subtract(std::chrono::hours(24 * 15));

    p.bodyBase64 = textOrNull(json, "body");
    p.signedUrl = textOrNull(json, "url");
    if (const Json* urls = json_fields::nonNull(json, "urls"); urls && urls->is_object()) {
        p.thumbUrl = textOrNull(*urls, "thumb");
        p.mediumUrl = textOrNull(*urls, "medium");
        p.originalUrl = textOrNull(*urls, "original");
    }
    p.parentId = textOrNull(json, "parentId");
    p.name = textOrNull(json, "name");
    p.mimeType = textOrNull(json, "mimeType");
    p.isPrimary = json_fields::optFlag(json_fields::firstNonNull(json, {"isPrimary"})).value_or(false);
    p.displayOrder = json_fields::optInteger(json_fields::firstNonNull(json, {"displayOrder"})).value_or(0);
    p.cdtCode = textOrNull(json, "cdt_code");
    p.procedureStage = textOrNull(json, "procedure_stage");
    p.caption = textOrNull(json, "caption");
    p.toothNumber = textOrNull(json, "tooth_number");
    p.enhancedUrl = textOrNull(json, "enhancedUrl");
    if (const Json* e = json_fields::nonNull(json, "enhance"); e && e->is_object()) {
        p.enhanceStats = std::make_shared<const Json>(*e);
    }
    p.enhanceStatus = textOrNull(json, "enhanceStatus");
    p.displayVariant = textOrNull(json, "displayVariant");
    return p;
}

bool PhotoModel::hasImageBytes() const { return body && !body->empty(); }

bool PhotoModel::hasImageData() const { return hasImageBytes() || (bodyBase64 && !bodyBase64->empty()); }

std::size_t PhotoModel::hashCode() const { return std::hash<std::string>{}(id); }

}  // namespace quorvane

#include "app/views/cases/procedure/photo_metadata.h"

#include "app/models/cdt/cdt_catalog.h"

namespace quorvane {

bool PhotoMetadata::requiresTooth() const { return cdtCode && cdtCodeRequiresTooth(cdtCode->code); }

bool PhotoMetadata::missingRequiredTooth() const {
    return requiresTooth() && (!toothSite || toothSite->mode() != ToothSiteMode::tooth);
}

std::optional<std::string> PhotoMetadata::photoToothNumber() const {
    if (!toothSite || toothSite->mode() != ToothSiteMode::tooth || toothSite->isMultiTooth()) return std::nullopt;
    if (!isValidPermanentTooth(toothSite->value())) return std::nullopt;
    return toothSite->value();
}

}  // namespace quorvane

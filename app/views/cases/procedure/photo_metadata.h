#pragma once
// The code and tooth site chosen for a set of photos, with the rules every
// page uses: whether a tooth is still required, and which tooth number goes
// onto the photos and the case.
#include <optional>
#include <string>

#include "app/models/cdt/cdt_code.h"
#include "app/views/cases/procedure/tooth_site.h"

namespace quorvane {

struct PhotoMetadata {
    std::optional<CdtCode> cdtCode;
    std::optional<ToothSiteSelection> toothSite;

    // The code is charted per tooth.
    bool requiresTooth() const;
    // A per-tooth code without one or more teeth chosen.
    bool missingRequiredTooth() const;
    // The tooth of a single-tooth site only: several teeth, a quadrant or an
    // arch name no one tooth, so they give none.
    std::optional<std::string> photoToothNumber() const;

    bool operator==(const PhotoMetadata&) const = default;
};

}  // namespace quorvane

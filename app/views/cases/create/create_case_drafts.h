#pragma once
// The device draft of the Create Case page as the page writes and reads it:
// the tooth site as a draft object, the code object, the leave dialog's
// texts and the missing-photos sentence.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "app/models/cdt/cdt_code.h"
#include "app/views/cases/procedure/tooth_site.h"

namespace quorvane {

// {"value", "label", "mode", "values"}.
nlohmann::ordered_json siteDraftObject(const ToothSiteSelection& site);
// None unless "value" and "label" are text and "mode" names a mode; teeth
// keep the numbers 1 to 32 of "value" and "values" and get a fresh label.
std::optional<ToothSiteSelection> siteFromDraftObject(const nlohmann::ordered_json& object);
// None for an object that is not a code.
std::optional<CdtCode> codeFromDraftObject(const nlohmann::ordered_json& object);

// "1 photo from your draft is no longer on this device. Add it again."
std::string missingDraftPhotosMessage(int count);

struct CaseLeaveTexts {
    std::string title;
    std::string message;
    std::optional<std::string> keepLabel;
};
CaseLeaveTexts caseLeaveTexts(bool draftStored);

}  // namespace quorvane

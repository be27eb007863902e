#pragma once
// Titles composed from the procedure picked for a case ("derived" titles),
// their tooth lists shortened for tiles, and the stage status a case gets
// from its photos' stages. Pure and cheap: none fails on any input.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/cdt/cdt_code.h"
#include "app/views/cases/procedure/tooth_site.h"
#include "platform/state/provider_types.h"

namespace quorvane {

struct CaseTitleInputs {
    std::optional<std::string> category;
    std::optional<ToothSiteSelection> site;
};

// Where title suggestions would come from; the composed title does not
// consult it yet.
class TitleSuggester {
public:
    virtual ~TitleSuggester() = default;
};

class TemplateTitleSuggester final : public TitleSuggester {};

extern const platform::Provider<std::shared_ptr<const TitleSuggester>> caseTitleSuggesterProvider;

// From the code's short label and the site's label, else (no code) from
// the category and site; may be empty.
std::string composeCaseTitle(const std::optional<CdtCode>& code, const CaseTitleInputs& inputs,
                             const TitleSuggester& suggester);
// "Endodontic case, tooth 19"; empty for no category or an unknown one.
std::string templateCaseTitle(const CaseTitleInputs& inputs);
// "Crown · Tooth #3"; empty when the procedure label is blank.
std::string deriveTitle(std::string_view procedureLabel, std::optional<std::string_view> siteLabel);
// Each "Teeth #3, #4, #5" written as "#3-5".
std::string compactDerivedTitle(std::string_view title);
// The tooth label that ends a derived title ("#3" of "Crown · Tooth #3").
std::optional<std::string> toothLabelFromDerivedTitle(std::string_view title);
// "planned", "followup", "completed" or "in_progress".
std::string computeStatusFromPhotoStages(const std::vector<std::optional<std::string>>& stages);

}  // namespace quorvane

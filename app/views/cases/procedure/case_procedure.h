#pragma once
// The procedure of a new case: a category, an optional code and a tooth
// site, and the three changes the procedure field makes to it.
#include <array>
#include <optional>
#include <string>

#include "app/views/cases/procedure/photo_metadata.h"

namespace quorvane {

struct CaseProcedure {
    std::optional<std::string> category;
    PhotoMetadata metadata;

    // A category or a code is chosen.
    bool isChosen() const { return category.has_value() || metadata.cdtCode.has_value(); }
    bool operator==(const CaseProcedure&) const = default;
};

// The chips' categories, in chip order.
const std::array<const char*, 12>& caseProcedureCategoryIds();

// The code's number range when known, else its own category.
std::string categoryForCode(const CdtCode& code);
// The site the current value takes: one or more teeth for a per-tooth
// code, else what the code's (or, without one, the chosen) category takes.
ToothSiteMode procedureSiteMode(const CaseProcedure& procedure);

// Tapping a category chip; the chosen chip again clears everything.
CaseProcedure pickCategory(const CaseProcedure& current, const std::string& id);
// A picked code selects its category and clears the site; none (cleared)
// keeps category and site.
CaseProcedure pickCode(const CaseProcedure& current, const std::optional<CdtCode>& code);
CaseProcedure pickSite(const CaseProcedure& current, const std::optional<ToothSiteSelection>& site);

}  // namespace quorvane

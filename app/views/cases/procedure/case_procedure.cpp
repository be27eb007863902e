#include "app/views/cases/procedure/case_procedure.h"

#include "app/models/cdt/cdt_catalog.h"

namespace quorvane {

const std::array<const char*, 12>& caseProcedureCategoryIds() {
    static const std::array<const char*, 12> ids{"endodontics",  "restorative",  "prosth_implant",   "periodontics",
                                                 "oral_surgery", "orthodontics", "prosth_fixed",     "prosth_removable",
                                                 "diagnostic",   "preventive",   "maxillofacial",    "adjunctive"};
    return ids;
}

std::string categoryForCode(const CdtCode& code) { return cdtCategoryForCode(code.code).value_or(code.category); }

ToothSiteMode procedureSiteMode(const CaseProcedure& procedure) {
    const auto& code = procedure.metadata.cdtCode;
    if (!code) return toothSiteModeForCategory(procedure.category.value_or(""));
    if (cdtCodeRequiresTooth(code->code)) return ToothSiteMode::tooth;
    return toothSiteModeForCategory(code->category, code->code);
}

CaseProcedure pickCategory(const CaseProcedure& current, const std::string& id) {
    if (current.category == id) return {};
    CaseProcedure next;
    next.category = id;
    const auto& code = current.metadata.cdtCode;
    const bool keepCode = code && categoryForCode(*code) == id;
    if (keepCode) next.metadata.cdtCode = code;
    const ToothSiteMode mode = keepCode ? procedureSiteMode(current) : toothSiteModeForCategory(id);
    const auto& site = current.metadata.toothSite;
    if (site && site->mode() == mode) next.metadata.toothSite = site;
    return next;
}

CaseProcedure pickCode(const CaseProcedure& current, const std::optional<CdtCode>& code) {
    if (!code) return {current.category, {std::nullopt, current.metadata.toothSite}};
    return {categoryForCode(*code), {code, std::nullopt}};
}

CaseProcedure pickSite(const CaseProcedure& current, const std::optional<ToothSiteSelection>& site) {
    return {current.category, {current.metadata.cdtCode, site}};
}

}  // namespace quorvane

#include "devserver/areas/cdt/cdt_api.h"

#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;

Json code(const char* c, const char* category, const char* label, int order, bool common = false,
          bool active = true) {
    return Json{{"code", c},         {"category", category}, {"shortLabel", label}, {"displayOrder", order},
                {"isCommon", common}, {"isActive", active},   {"adaYear", 2025}};
}

Json stage(const char* key, const char* label, int order) {
    return Json{{"stageKey", key}, {"stageLabel", label}, {"displayOrder", order}};
}

}  // namespace

bool cdtCodeIsActive(const nlohmann::ordered_json& code) { return code.value("isActive", true); }

std::vector<nlohmann::ordered_json> cdtCodesFor(const CdtCatalog& catalog, const std::string& category,
                                                bool includeInactive) {
    std::vector<Json> out;
    for (const Json& c : catalog.codes) {
        if (!category.empty() && c.value("category", "") != category) continue;
        if (!includeInactive && !cdtCodeIsActive(c)) continue;
        out.push_back(c);
    }
    return out;
}

std::vector<nlohmann::ordered_json> cdtStagesFor(const CdtCatalog& catalog, const std::string& code) {
    auto it = catalog.stages.find(code);
    return it == catalog.stages.end() ? std::vector<Json>{} : it->second;
}

CdtApi::CdtApi(AreaContext& context) : catalog_(context.store.part<CdtCatalog>()) {}

// Invented descriptors: one or more codes in every category, common and
// inactive ones, per-tooth periodontal codes, codes without stages, and
// D2990, which lies in the restorative range but is served as adjunctive.
void CdtApi::seed(const SeedOptions&) {
    std::vector<Json> codes = {
        code("D0120", "diagnostic", "Periodic check-up", 10, true),
        code("D0140", "diagnostic", "Focused exam", 20, true),
        code("D0210", "diagnostic", "Full mouth images (retired)", 30, false, false),
        code("D1110", "preventive", "Adult cleaning", 10, true),
        code("D1351", "preventive", "Sealant", 20),
        code("D2391", "restorative", "Resin filling, one surface", 10, true),
        code("D2740", "restorative", "Ceramic crown", 20, true),
        code("D2950", "restorative", "Core build-up", 30),
        code("D2990", "adjunctive", "Resin infiltration", 40),
        code("D3310", "endodontics", "Root canal, front tooth", 10, true),
        code("D3330", "endodontics", "Root canal, molar", 20, true),
        code("D4212", "periodontics", "Gum recontouring, per tooth", 10),
        code("D4249", "periodontics", "Crown lengthening", 20),
        code("D4341", "periodontics", "Deep cleaning, per quadrant", 30, true),
        code("D4910", "periodontics", "Gum maintenance", 40),
        code("D5110", "prosth_removable", "Full upper denture", 10),
        code("D5932", "maxillofacial", "Obturator, lasting", 10),
        code("D6010", "prosth_implant", "Implant body placement", 10, true),
        code("D6058", "prosth_implant", "Implant crown on abutment", 20),
        code("D6240", "prosth_fixed", "Bridge pontic, ceramic", 10),
        code("D7140", "oral_surgery", "Extraction, erupted tooth", 10, true),
        code("D7210", "oral_surgery", "Surgical extraction", 20),
        code("D8080", "orthodontics", "Full braces, teen", 10),
        code("D9110", "adjunctive", "Pain relief visit", 10),
        code("D9944", "adjunctive", "Night guard (retired)", 20, false, false),
    };
    codes[5]["plainLabel"] = "Sealing the grooves of a back tooth";
    codes[6]["plainLabel"] = "Cap over the whole tooth";
    codes[6]["subcategory"] = "crowns_single";
    codes[13]["subcategory"] = "scaling_root_planing";
    // A code without a year, as older rows of the set have.
    codes[2].erase("adaYear");
    catalog_.codes.assign(std::move(codes));

    catalog_.stages.set("D2740", {stage("pre_op", "Before", 1), stage("preparation", "Preparation", 2),
                                    stage("intraop", "Try-in", 3), stage("final_restoration", "Seated crown", 4),
                                    stage("followup", "Follow-up", 5)});
    catalog_.stages.set("D3330", {stage("pre_op", "Before", 1), stage("isolation", "Isolation", 2),
                                    stage("working_length", "Working length", 3), stage("cone_fit", "Cone fit", 4),
                                    stage("post_obturation", "After filling", 5), stage("recall", "Recall", 6)});
    catalog_.stages.set("D4341", {stage("pre_op", "Before", 1), stage("post_scaling", "After scaling", 2),
                                    stage("maintenance", "Maintenance", 3)});
    catalog_.stages.set("D6010", {stage("pre_op", "Before", 1), stage("surgical_exposure", "Exposure", 2),
                                    stage("post_placement", "Placed", 3), stage("healing", "Healing", 4),
                                    stage("abutment_seated", "Abutment seated", 5)});
    catalog_.stages.set("D7140", {stage("pre_op", "Before", 1), stage("immediate_postop", "Right after", 2),
                                    stage("recovery", "Recovery", 3)});
}

void CdtApi::addRoutes(Router& router) {
    router.add("GET", "/cdt-codes", Access::member(), [this](ApiRequest& r) { return listCodes(r); });
    router.add("GET", "/cdt-codes/:code/stages", Access::member(), [this](ApiRequest& r) { return listStages(r); });
}

void CdtApi::addGrpc(GrpcServices& services) {
    services.addService(cdt_methods::kReferenceService, {
                                                           {"ListCdtCodes", Access::member()},
                                                           {"ListCdtCodeStages", Access::member()},
                                                       });
}

ApiReply CdtApi::listCodes(const ApiRequest& request) const {
    const std::optional<std::string> category = request.queryValue("category");
    const std::optional<std::string> inactive = request.queryValue("includeInactive");
    if (inactive && *inactive != "true") return invalidRequest("includeInactive may only be true.");
    if (category.has_value() == inactive.has_value() || (category && category->empty())) {
        return invalidRequest("Give exactly one of category or includeInactive=true.");
    }
    Json list = Json::array();
    for (Json& c : cdtCodesFor(catalog_, category.value_or(""), inactive.has_value())) list.push_back(std::move(c));
    return jsonReply({{"codes", std::move(list)}});
}

ApiReply CdtApi::listStages(const ApiRequest& request) const {
    const std::optional<std::string> inactive = request.queryValue("includeInactive");
    if (inactive && *inactive != "true") return invalidRequest("includeInactive may only be true.");
    Json list = Json::array();
    for (Json& s : cdtStagesFor(catalog_, request.param("code"))) list.push_back(std::move(s));
    return jsonReply({{"code", request.param("code")}, {"stages", std::move(list)}});
}

}  // namespace quorvane::devserver

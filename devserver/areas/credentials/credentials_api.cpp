#include "devserver/areas/credentials/credentials_api.h"

#include <cctype>
#include <cmath>

#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver {

namespace {

nlohmann::ordered_json vaultHours(double hours) {
    if (std::floor(hours) == hours) return static_cast<std::int64_t>(hours);
    return hours;
}

}  // namespace

nlohmann::ordered_json vaultCatalogJson() {
    auto kind = [](const char* id, const char* label, bool expires, bool orgLevel) {
        return nlohmann::ordered_json{{"id", id}, {"label", label}, {"expires", expires}, {"org_level", orgLevel}};
    };
    nlohmann::ordered_json license = kind("state_license", "State dental license", true, false);
    license["default_issuer"] = "State Board of Dental Examiners";
    nlohmann::ordered_json permit = kind("sedation_permit", "Sedation permit", true, false);
    permit["extra_date_field"] = "inspected_on";
    permit["extra_date_label"] = "Last inspection";
    nlohmann::ordered_json topics = nlohmann::ordered_json::array();
    for (const auto& [id, label] : {std::pair{"osha_bbp", "OSHA bloodborne pathogens"},
                                    std::pair{"osha_hazcom", "OSHA hazard communication"},
                                    std::pair{"infection_control", "Infection control"}, std::pair{"hipaa", "HIPAA"}})
        topics.push_back({{"id", id}, {"label", label}});
    // In the order the forms offer them; "clinical" first, as new offerings
    // start there.
    nlohmann::ordered_json categories = nlohmann::ordered_json::object();
    categories["clinical"] = "Clinical";
    categories["infection_control"] = "Infection control";
    categories["controlled_substances"] = "Controlled substances and prescribing";
    categories["cpr_bls"] = "CPR / BLS";
    categories["mental_health"] = "Mental health and substance use";
    categories["jurisprudence"] = "Jurisprudence and ethics";
    categories["non_clinical"] = "Practice management";
    return {{"kinds", nlohmann::ordered_json::array({license, kind("dea_registration", "DEA registration", true, false),
                                                     kind("npi", "NPI", false, false), permit,
                                                     kind("life_support", "CPR / BLS", true, false),
                                                     kind("training", "Training", true, false),
                                                     kind("practice_permit", "Practice facility permit", true, true)})},
            {"training_topics", topics},
            {"ce_categories", categories},
            {"ce_formats", nlohmann::ordered_json::array({"live", "self_study", "online_interactive"})},
            {"jurisdictions", nlohmann::ordered_json::array({"NC", "MI", "OH", "CA"})}};
}

nlohmann::ordered_json readinessJson(const VaultRecord& vault, std::int64_t now) {
    nlohmann::ordered_json gaps = nlohmann::ordered_json::array();
    for (const auto& g : vault.gaps) gaps.push_back({{"label", g}});
    nlohmann::ordered_json ce = {{"counted_hours", vaultHours(vault.countedHours)}};
    nlohmann::ordered_json deadlines = nlohmann::ordered_json::array();
    if (vault.required > 0) {
        ce["required_hours"] = vaultHours(vault.requiredHours);
        ce["remaining_hours"] = vaultHours(std::max(0.0, vault.requiredHours - vault.countedHours));
        const std::string date = utcTimestamp(now + std::int64_t{vault.renewalInDays} * 24 * 3600).substr(0, 10);
        deadlines.push_back(
            {{"id", "renewal_due"}, {"label", "License renewal"}, {"date", date}, {"days_until", vault.renewalInDays}});
    }
    return {{"jurisdiction", vault.jurisdiction},
            {"required", vault.required},
            {"satisfied", vault.satisfied},
            {"gaps", gaps},
            {"ce", ce},
            {"deadlines", deadlines}};
}

CredentialsApi::CredentialsApi(AreaContext& context)
    : store_(context.store.part<CredentialsStore>()), clock_(context.clock ? context.clock : Clock(systemNow)) {}

void CredentialsApi::seed(const SeedOptions&) {
    auto& vaults = store_.vaults.edit();
    VaultRecord dana;
    dana.jurisdiction = "NC";
    dana.required = 6;
    dana.satisfied = 2;
    dana.gaps = {"Infection control (2 h)", "Opioid prescribing (3 h)", "CPR certification renewal",
                 "Radiation safety (2 h)"};
    dana.countedHours = 12.5;
    dana.requiredHours = 15;
    dana.renewalInDays = 24;
    dana.credentials = nlohmann::ordered_json::array(
        {{{"id", demoId("credential", "dana-reyes-nc-license")},
          {"kind", "state_license"},
          {"label", "North Carolina dental license"},
          {"state", "NC"},
          {"expires_on", "2027-01-31"}},
         {{"id", demoId("credential", "dana-reyes-cpr")}, {"kind", "cpr"}, {"label", "BLS for healthcare providers"}}});
    vaults[demoMemberId(kDemoMemberName)] = dana;
    VaultRecord marcus;
    marcus.jurisdiction = "NC";
    marcus.required = 4;
    marcus.satisfied = 3;
    marcus.gaps = {"Jurisprudence exam"};
    marcus.countedHours = 15;
    marcus.requiredHours = 15;
    marcus.renewalInDays = 80;
    vaults[demoMemberId("marcus-chen")] = marcus;
}

void CredentialsApi::addRoutes(Router& router) {
    // The same for every member: what the vault's forms offer.
    router.add("GET", "/api/credentials/catalog", Access::member(),
               [](ApiRequest&) { return jsonReply(vaultCatalogJson()); });
    router.add("GET", "/api/credentials/readiness", Access::member(), [this](ApiRequest& r) {
        const std::string jurisdiction = r.queryValue("jurisdiction").value_or("NC");
        if (jurisdiction.size() != 2 || !std::isupper(static_cast<unsigned char>(jurisdiction[0])) ||
            !std::isupper(static_cast<unsigned char>(jurisdiction[1])))
            return errorReply(400, "invalid_jurisdiction", "jurisdiction must be a two-letter state code");
        const auto& vaults = store_.vaults.get();
        auto it = vaults.find(r.memberId);
        VaultRecord vault;
        if (it != vaults.end() && it->second.jurisdiction == jurisdiction) vault = it->second;
        vault.jurisdiction = jurisdiction;
        return jsonReply(readinessJson(vault, clock_()));
    });
    router.add("GET", "/api/credentials", Access::member(), [this](ApiRequest& r) {
        const auto& vaults = store_.vaults.get();
        auto it = vaults.find(r.memberId);
        return jsonReply(
            {{"credentials", it != vaults.end() ? it->second.credentials : nlohmann::ordered_json::array()}});
    });
}

}  // namespace quorvane::devserver

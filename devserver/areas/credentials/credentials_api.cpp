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

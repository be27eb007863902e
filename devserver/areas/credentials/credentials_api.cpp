#include "devserver/areas/credentials/credentials_api.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "devserver/areas/ce_entries/ce_entries_api.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"
#include "platform/base/ascii.h"

namespace quorvane::devserver {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kDay = 24 * 3600;

nlohmann::ordered_json vaultHours(double hours) {
    if (std::floor(hours) == hours) return static_cast<std::int64_t>(hours);
    return hours;
}

std::string vaultDay(std::int64_t seconds) { return utcTimestamp(seconds).substr(0, 10); }

// "yyyy-MM-dd".
bool looksLikeVaultDate(const std::string& t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

std::string vaultTrimmed(const std::string& text) { return platform::asciiTrim(text); }

// Days from `from` to `to`, both "yyyy-MM-dd" in UTC.
std::int64_t daysBetween(const std::string& from, const std::string& to) {
    auto dayNumber = [](const std::string& d) {
        int y = std::stoi(d.substr(0, 4));
        const int m = std::stoi(d.substr(5, 2));
        const int day = std::stoi(d.substr(8, 2));
        y -= m <= 2;
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return static_cast<std::int64_t>(era) * 146097 + doe;
    };
    return dayNumber(to) - dayNumber(from);
}

const char* const kCredentialTexts[] = {"name", "issuer", "jurisdiction", "status", "document_id",
                                        "verification_source", "training_topic", "number"};
const char* const kCredentialDates[] = {"issued_on", "expires_on", "mate_attested_on", "recert_due_on", "inspected_on"};

const Json& catalogKinds() {
    static const Json kinds = vaultCatalogJson()["kinds"];
    return kinds;
}

bool catalogKind(const std::string& kind) {
    for (const Json& k : catalogKinds())
        if (k.value("id", "") == kind) return true;
    return false;
}

// The fixed paths beside the credentials, which no write by id may reach.
bool reservedCredentialPath(const std::string& id) {
    return id == "catalog" || id == "readiness" || id == "profile" || id == "sharing" || id == "extract";
}

ApiReply notAllowed() { return errorReply(405, "method_not_allowed", "This resource cannot be changed."); }

// The body's credential fields onto `record`: a null clears a field, a
// missing one is kept; blank text clears too. A fault names its field.
std::optional<ApiReply> applyCredentialFields(const Json& body, Json& record) {
    BodyFields fields(body);
    if (body.contains("kind")) {
        const std::string kind = fields.requiredText("kind", FieldKind::id);
        if (!fields.ok()) return fields.refusal();
        if (!catalogKind(kind)) return invalidField("kind", "\"kind\" is not a kind of the catalog");
        record["kind"] = kind;
    }
    auto apply = [&](const char* key, bool date) -> std::optional<ApiReply> {
        auto it = body.find(key);
        if (it == body.end()) return std::nullopt;
        if (it->is_null()) {
            record.erase(key);
            return std::nullopt;
        }
        auto text = fields.text(key, date ? FieldKind::id : FieldKind::name);
        if (!fields.ok()) return fields.refusal();
        const std::string value = text ? vaultTrimmed(*text) : std::string();
        if (value.empty()) {
            record.erase(key);
            return std::nullopt;
        }
        if (date && !looksLikeVaultDate(value))
            return invalidField(key, std::string("\"") + key + "\" is a date, yyyy-MM-dd");
        record[key] = value;
        return std::nullopt;
    };
    for (const char* key : kCredentialTexts)
        if (auto fault = apply(key, false)) return fault;
    for (const char* key : kCredentialDates)
        if (auto fault = apply(key, true)) return fault;
    return std::nullopt;
}

ApiReply vaultUnavailable() {
    // No error code: the client reads a 503 without one as a vault not there
    // yet. (An empty body would be filled in by the HTTP layer's error page.)
    return jsonReply(Json::object(), 503);
}

Json defaultProfile() {
    return Json{{"primary_jurisdiction", "NC"}, {"prescribes_controlled", nullptr}, {"faculty_status", "none"},
                {"first_licensed_on", nullptr}};
}

}  // namespace

nlohmann::ordered_json publicCredentialJson(const nlohmann::ordered_json& stored, std::int64_t now) {
    Json out = stored;
    out.erase("number");
    const std::string number = stored.value("number", "");
    out["number_masked"] = number.empty() ? Json(nullptr)
                                          : Json("\u2022\u2022\u2022\u2022" + number.substr(number.size() > 4 ? number.size() - 4 : 0));
    for (const Json& k : catalogKinds())
        if (k.value("id", "") == stored.value("kind", "")) out["kind_label"] = k.value("label", "");
    const std::string expires = stored.value("expires_on", "");
    if (expires.empty()) {
        out["expiry_status"] = "no_expiry";
    } else {
        const std::int64_t days = daysBetween(vaultDay(now), expires);
        out["expiry_status"] = days < 0 ? "expired" : days <= 60 ? "expiring" : "valid";
    }
    return out;
}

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

nlohmann::ordered_json readinessJson(const VaultRecord& vault, std::int64_t now,
                                     const std::vector<nlohmann::ordered_json>& ceEntries) {
    const std::string today = vaultDay(now);
    const int year = std::stoi(today.substr(0, 4));
    const std::string yearText = today.substr(0, 4);
    Json ce = ceYearSummary(ceEntries, year, vault.requiredHours);
    Json missing = Json::array();
    for (const Json& e : ceEntries)
        if (e.value("confirmed", true) && e.value("completed_on", "").rfind(yearText, 0) == 0 &&
            !e.value("has_certificate", false) && !e.contains("document_id"))
            missing.push_back({{"id", e.value("id", "")}});
    Json deadlines = Json::array();
    Json cycle = Json::object();
    if (vault.required > 0) {
        const std::string due = vaultDay(now + std::int64_t{vault.renewalInDays} * kDay);
        cycle = {{"renewal_due", due}, {"ce_year", year}, {"phase", "ce_year"}};
        deadlines.push_back(
            {{"id", "renewal_due"}, {"label", "License renewal"}, {"date", due}, {"days_until", vault.renewalInDays}});
        for (const Json& d : vault.deadlines) {
            const std::int64_t days = d.value("in_days", 0);
            deadlines.push_back({{"id", d.value("id", "")},
                                 {"label", d.value("label", "")},
                                 {"date", vaultDay(now + days * kDay)},
                                 {"days_until", days}});
        }
        // Soonest first, as the server lists them.
        std::stable_sort(deadlines.begin(), deadlines.end(), [](const Json& a, const Json& b) {
            return a.value("days_until", 0) < b.value("days_until", 0);
        });
    } else {
        ce.erase("required_hours");
        ce.erase("remaining_hours");
    }
    Json out = {{"jurisdiction", vault.jurisdiction}};
    if (!vault.title.empty()) out["title"] = vault.title;
    out["cycle"] = cycle;
    out["score_percent"] = vault.scorePercent;
    out["required"] = vault.required;
    out["satisfied"] = vault.satisfied;
    out["items"] = vault.items;
    out["gaps"] = vault.gaps;
    out["ce"] = ce;
    out["audit_ready"] = vault.required > 0 && vault.gaps.empty() && missing.empty();
    out["missing_certificates"] = missing;
    out["deadlines"] = deadlines;
    out["notes"] = vault.notes;
    return out;
}

double vaultRequiredCeHours(const CredentialsStore& store, const std::string& memberId, double fallback) {
    const auto& vaults = store.vaults.get();
    auto it = vaults.find(memberId);
    return it != vaults.end() && it->second.requiredHours > 0 ? it->second.requiredHours : fallback;
}

std::vector<AreaSetting> CredentialsApi::settings() {
    return {
        {"credential-vault", "QUORVANE_DEVSERVER_CREDENTIAL_VAULT", "on",
         "on|unavailable  unavailable: every vault route answers 503 without a body",
         [](const std::string& v) {
             return v == "on" || v == "unavailable" ? std::string() : std::string("the vault is on or unavailable");
         }},
    };
}

CredentialsApi::CredentialsApi(AreaContext& context)
    : store_(context.store.part<CredentialsStore>()),
      spaces_(context.store.part<SpaceStore>()),
      ceEntries_(context.store.part<CeEntriesStore>()),
      documents_(context.store.part<CredentialDocumentsStore>()),
      clock_(context.clock ? context.clock : Clock(systemNow)),
      unavailable_(context.settings.value("credential-vault", "on") == "unavailable") {}

void CredentialsApi::seed(const SeedOptions&) {
    auto& vaults = store_.vaults.edit();
    auto requirement = [](const char* id, const char* label, const char* status, const char* detail = nullptr,
                          std::optional<double> hours = std::nullopt) {
        Json r = {{"id", id}, {"label", label}, {"status", status}};
        if (detail) r["detail"] = detail;
        if (hours) r["hours_needed"] = vaultHours(*hours);
        return r;
    };
    VaultRecord dana;
    dana.jurisdiction = "NC";
    dana.title = "NC renewal readiness";
    dana.scorePercent = 50;
    dana.required = 6;
    dana.satisfied = 3;
    const Json danaGaps = Json::array(
        {requirement("license_on_file", "Current license on file", "gap",
                     "Upload your renewed North Carolina license before it lapses."),
         requirement("dea_active", "DEA registration active", "gap", "Add your DEA registration with its number."),
         requirement("ce_infection_control", "Infection control CE", "gap",
                     "1 more hours of infection control this CE year. Add it under Credentials & CE.", 1)});
    dana.gaps = danaGaps;
    dana.items = Json::array({requirement("cpr_current", "CPR / BLS current", "met"),
                              requirement("npi_on_file", "NPI on file", "met"),
                              requirement("ce_controlled_substances", "Controlled substances CE", "met", nullptr, 2)});
    for (const Json& g : danaGaps) dana.items.push_back(g);
    dana.requiredHours = 25;
    dana.renewalInDays = 24;
    dana.deadlines = Json::array({{{"id", "cpr_expires"}, {"label", "CPR / BLS card expires"}, {"in_days", 20}},
                                  {{"id", "infection_training"}, {"label", "Infection control training"}, {"in_days", 45}},
                                  {{"id", "ce_year_end"}, {"label", "CE year closes"}, {"in_days", 90}},
                                  {{"id", "audit_window"}, {"label", "Board audit selection"}, {"in_days", 150}}});
    dana.notes = {"North Carolina asks for 25 CE hours in each CE year, among them infection control. "
                  "Quorvane never submits a renewal.",
                  "Keep every certificate for three years: the board audits a share of its dentists each year.",
                  "Quorvane never submits a renewal."};
    const std::int64_t now = clock_();
    dana.credentials = Json::array(
        {{{"id", demoId("credential", "dana-reyes-nc-license")},
          {"kind", "state_license"},
          {"name", "North Carolina dental license"},
          {"issuer", "North Carolina State Board of Dental Examiners"},
          {"jurisdiction", "NC"},
          {"number", "NC-0012345"},
          {"issued_on", "2015-06-01"},
          {"expires_on", vaultDay(now + 24 * kDay)}},
         {{"id", demoId("credential", "dana-reyes-dea")},
          {"kind", "dea_registration"},
          {"name", "DEA registration"},
          {"jurisdiction", "NC"},
          {"number", "AR1234563"},
          {"expires_on", vaultDay(now + 400 * kDay)}},
         {{"id", demoId("credential", "dana-reyes-cpr")},
          {"kind", "life_support"},
          {"name", "BLS for healthcare providers"},
          {"issuer", "American Heart Association"},
          {"expires_on", vaultDay(now + 20 * kDay)}},
         {{"id", demoId("credential", "dana-reyes-infection-control")},
          {"kind", "training"},
          {"training_topic", "infection_control"},
          {"name", "Infection control training"},
          {"status", "lapsed"},
          {"expires_on", vaultDay(now - 45 * kDay)}}});
    // She shares with her own practice, and still with one she has left.
    dana.consents = Json::array({{{"space_id", demoSpaceId("reyes-dental")},
                                  {"space_name", "Reyes Dental"},
                                  {"granted_at", utcTimestamp(now - 30 * kDay)}},
                                 {{"space_id", demoSpaceId("bright-smiles-aurora")},
                                  {"space_name", "Bright Smiles Aurora"},
                                  {"granted_at", utcTimestamp(now - 200 * kDay)}}});
    vaults[demoMemberId(kDemoMemberName)] = dana;
    VaultRecord marcus;
    marcus.jurisdiction = "NC";
    marcus.scorePercent = 75;
    marcus.required = 4;
    marcus.satisfied = 3;
    marcus.gaps = Json::array({requirement("jurisprudence_exam", "Jurisprudence exam", "gap")});
    marcus.requiredHours = 15;
    marcus.renewalInDays = 80;
    vaults[demoMemberId("marcus-chen")] = marcus;
}

void CredentialsApi::addRoutes(Router& router) {
    // The same for every member: what the vault's forms offer.
    router.add("GET", "/api/credentials/catalog", Access::member(), [this](ApiRequest&) {
        if (unavailable_) return vaultUnavailable();
        return jsonReply(vaultCatalogJson());
    });
    router.add("GET", "/api/credentials/readiness", Access::member(), [this](ApiRequest& r) {
        if (unavailable_) return vaultUnavailable();
        const std::string jurisdiction = r.queryValue("jurisdiction").value_or("NC");
        if (jurisdiction.size() != 2 || !std::isupper(static_cast<unsigned char>(jurisdiction[0])) ||
            !std::isupper(static_cast<unsigned char>(jurisdiction[1])))
            return errorReply(400, "invalid_jurisdiction", "jurisdiction must be a two-letter state code");
        const auto& vaults = store_.vaults.get();
        auto it = vaults.find(r.memberId);
        VaultRecord vault;
        if (it != vaults.end() && it->second.jurisdiction == jurisdiction) vault = it->second;
        vault.jurisdiction = jurisdiction;
        const auto& ledgers = ceEntries_.entries.get();
        auto ledger = ledgers.find(r.memberId);
        const std::vector<Json> none;
        return jsonReply(readinessJson(vault, clock_(), ledger == ledgers.end() ? none : ledger->second));
    });
    router.add("GET", "/api/credentials", Access::member(), [this](ApiRequest& r) {
        if (unavailable_) return vaultUnavailable();
        const auto& vaults = store_.vaults.get();
        auto it = vaults.find(r.memberId);
        Json out = Json::array();
        if (it != vaults.end())
            for (const Json& c : it->second.credentials) out.push_back(publicCredentialJson(c, clock_()));
        return jsonReply({{"credentials", std::move(out)}});
    });
    router.add("POST", "/api/credentials", Access::member(), [this](ApiRequest& r) { return create(r); });
    router.add("GET", "/api/credentials/profile", Access::member(), [this](ApiRequest& r) {
        if (unavailable_) return vaultUnavailable();
        const auto& vaults = store_.vaults.get();
        auto it = vaults.find(r.memberId);
        Json profile = defaultProfile();
        if (it != vaults.end())
            for (auto f = it->second.profile.begin(); f != it->second.profile.end(); ++f) profile[f.key()] = f.value();
        return jsonReply({{"profile", profile}});
    });
    router.add("PUT", "/api/credentials/profile", Access::member(), [this](ApiRequest& r) { return putProfile(r); });
    router.add("GET", "/api/credentials/sharing", Access::member(), [this](ApiRequest& r) {
        if (unavailable_) return vaultUnavailable();
        const auto& vaults = store_.vaults.get();
        auto it = vaults.find(r.memberId);
        return jsonReply({{"consents", it != vaults.end() ? it->second.consents : Json::array()}});
    });
    router.add("PUT", "/api/credentials/sharing/:spaceId", Access::member(), [this](ApiRequest& r) { return setSharing(r); });
    router.add("POST", "/api/credentials/extract", Access::member(), [this](ApiRequest& r) { return extract(r); });
    router.add("GET", "/api/credentials/:id", Access::member(), [this](ApiRequest& r) {
        if (unavailable_) return vaultUnavailable();
        auto place = placeOf(r);
        if (!place) return notFound();
        const Json& stored = store_.vaults.get().at(r.memberId).credentials[*place];
        Json out = publicCredentialJson(stored, clock_());
        out["number"] = stored.contains("number") ? stored["number"] : Json(nullptr);
        return jsonReply({{"credential", out}});
    });
    router.add("PATCH", "/api/credentials/:id", Access::member(), [this](ApiRequest& r) { return update(r); });
    router.add("DELETE", "/api/credentials/:id", Access::member(), [this](ApiRequest& r) {
        if (unavailable_) return vaultUnavailable();
        if (reservedCredentialPath(r.param("id"))) return notAllowed();
        auto place = placeOf(r);
        if (!place) return notFound();
        Json& list = store_.vaults.edit()[r.memberId].credentials;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*place));
        return jsonReply({{"deleted", true}});
    });
}

std::optional<std::size_t> CredentialsApi::placeOf(const ApiRequest& request) const {
    const auto& vaults = store_.vaults.get();
    auto it = vaults.find(request.memberId);
    if (it == vaults.end()) return std::nullopt;
    const std::string id = request.param("id");
    for (std::size_t i = 0; i < it->second.credentials.size(); ++i)
        if (it->second.credentials[i].value("id", "") == id) return i;
    return std::nullopt;
}

ApiReply CredentialsApi::create(const ApiRequest& request) {
    if (unavailable_) return vaultUnavailable();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    if (!body->contains("kind") || (*body)["kind"].is_null()) return invalidField("kind", "\"kind\" is required");
    Json record = Json::object();
    record["id"] = "";
    if (auto fault = applyCredentialFields(*body, record)) return *fault;
    const int number = store_.nextNumber.get() + 1;
    store_.nextNumber.edit() = number;
    record["id"] = demoId("credential", request.memberId + "-new-" + std::to_string(number));
    auto& vault = store_.vaults.edit()[request.memberId];
    vault.credentials.push_back(record);
    return jsonReply({{"credential", publicCredentialJson(record, clock_())}}, 201);
}

ApiReply CredentialsApi::update(const ApiRequest& request) {
    if (unavailable_) return vaultUnavailable();
    if (reservedCredentialPath(request.param("id"))) return notAllowed();
    auto place = placeOf(request);
    if (!place) return notFound();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    Json record = store_.vaults.get().at(request.memberId).credentials[*place];
    if (auto fault = applyCredentialFields(*body, record)) return *fault;
    store_.vaults.edit()[request.memberId].credentials[*place] = record;
    return jsonReply({{"credential", publicCredentialJson(record, clock_())}});
}

ApiReply CredentialsApi::putProfile(const ApiRequest& request) {
    if (unavailable_) return vaultUnavailable();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    Json profile = defaultProfile();
    const std::string jurisdiction = fields.requiredText("primary_jurisdiction", FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    if (jurisdiction.size() != 2 || !std::isupper(static_cast<unsigned char>(jurisdiction[0])) ||
        !std::isupper(static_cast<unsigned char>(jurisdiction[1])))
        return invalidField("primary_jurisdiction", "\"primary_jurisdiction\" is a two-letter state code");
    profile["primary_jurisdiction"] = jurisdiction;
    if (body->contains("prescribes_controlled") && !(*body)["prescribes_controlled"].is_null()) {
        auto prescribes = fields.flag("prescribes_controlled");
        if (!fields.ok()) return fields.refusal();
        profile["prescribes_controlled"] = prescribes.value_or(false);
    }
    const std::string faculty = fields.text("faculty_status", FieldKind::id).value_or("none");
    if (!fields.ok()) return fields.refusal();
    if (faculty != "none" && faculty != "adjunct" && faculty != "full_time")
        return invalidField("faculty_status", "\"faculty_status\" is none, adjunct or full_time");
    profile["faculty_status"] = faculty;
    if (auto first = fields.text("first_licensed_on", FieldKind::id)) {
        if (!looksLikeVaultDate(*first))
            return invalidField("first_licensed_on", "\"first_licensed_on\" is a date, yyyy-MM-dd");
        profile["first_licensed_on"] = *first;
    }
    if (!fields.ok()) return fields.refusal();
    store_.vaults.edit()[request.memberId].profile = profile;
    return jsonReply({{"profile", profile}});
}

ApiReply CredentialsApi::setSharing(const ApiRequest& request) {
    if (unavailable_) return vaultUnavailable();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    auto share = fields.flag("share");
    if (!fields.ok()) return fields.refusal();
    if (!share) return invalidField("share", "\"share\" is true or false");
    const std::string spaceId = request.param("spaceId");
    const auto& vaults = store_.vaults.get();
    auto it = vaults.find(request.memberId);
    bool consenting = false;
    if (it != vaults.end())
        for (const Json& c : it->second.consents) consenting = consenting || c.value("space_id", "") == spaceId;
    const StoredSpace* space = spaces_.find(spaceId);
    const bool member = space != nullptr && space->hasMember(request.memberId);
    // Neither the member's space nor one they already share with: as if it were not there.
    if (!member && !consenting) return notFound();
    Json& consents = store_.vaults.edit()[request.memberId].consents;
    Json kept = Json::array();
    for (const Json& c : consents)
        if (c.value("space_id", "") != spaceId) kept.push_back(c);
    if (*share)
        kept.push_back({{"space_id", spaceId},
                        {"space_name", space ? Json(space->name) : Json(nullptr)},
                        {"granted_at", utcTimestamp(clock_())}});
    consents = std::move(kept);
    return jsonReply({{"sharing", *share}});
}

ApiReply CredentialsApi::extract(const ApiRequest& request) const {
    if (unavailable_) return vaultUnavailable();
    ApiReply error;
    auto body = readJsonObject(request, error);
    if (!body) return error;
    BodyFields fields(*body);
    const std::string documentId = fields.requiredText("document_id", FieldKind::id);
    if (!fields.ok()) return fields.refusal();
    // The document's title, or an id no document has, stands for the file's
    // name: words in it steer the reading. Another member's document is 404.
    std::string source = documentId;
    if (documents_.documents.contains(documentId)) {
        const CredentialDocument* stored = documents_.documentOf(documentId, request.memberId);
        if (stored == nullptr) return notFound();
        if (!stored->title.empty()) source = stored->title;
    }
    const std::string name = platform::asciiLower(source);
    const auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
    if (has("invoice") || has("receipt") || has("letter"))
        return jsonReply({{"extraction", {{"is_training_certificate", false}, {"confidence", 0.2}}}});
    const std::int64_t now = clock_();
    if (has("bls") || has("cpr"))
        return jsonReply({{"extraction",
                           {{"is_training_certificate", true},
                            {"kind", "life_support"},
                            {"title", "BLS provider"},
                            {"issuer", "American Heart Association"},
                            {"completed_on", vaultDay(now)},
                            {"expires_on", vaultDay(now + 730 * kDay)},
                            {"confidence", 0.9}}}});
    // Any other certificate: an infection-control training dated by the server's day.
    return jsonReply({{"extraction",
                       {{"is_training_certificate", true},
                        {"kind", "training"},
                        {"training_topic", "infection_control"},
                        {"title", "Infection control training"},
                        {"issuer", "Quorvane Learning"},
                        {"completed_on", vaultDay(now)},
                        {"expires_on", vaultDay(now + 365 * kDay)},
                        {"confidence", 0.9}}}});
}

}  // namespace quorvane::devserver

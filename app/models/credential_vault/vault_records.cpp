#include "app/models/credential_vault/vault_records.h"

#include <nlohmann/json.hpp>

#include <cctype>

#include "app/models/credential_vault/vault_dates.h"
#include "app/models/credential_vault/vault_json.h"

namespace quorvane {

using Json = nlohmann::ordered_json;
using namespace vault_json;

namespace {

ExpiryStatus expiryFrom(const Json& value) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text == "expired") return ExpiryStatus::expired;
        if (text == "expiring") return ExpiryStatus::expiring;
        if (text == "valid") return ExpiryStatus::valid;
    }
    return ExpiryStatus::noExpiry;
}

// An id or key with its label: the label's text, else the id's, else empty.
std::string labelOr(const Json& json, const char* labelKey, const char* idKey) {
    if (auto label = str(at(json, labelKey))) return *label;
    return strOr(at(json, idKey));
}

TrainingState classify(const VaultCredential& credential, const platform::CivilDate& today) {
    if (credential.status == std::optional<std::string>("lapsed")) return TrainingState::lapsed;
    const std::optional<platform::DateTime> expiry = parseVaultDate(credential.expiresOn);
    if (!expiry) return credential.expiryStatus == ExpiryStatus::expired ? TrainingState::lapsed : TrainingState::current;
    // Calendar days, so a daylight-saving change never shortens a day to 23 hours' worth of nothing.
    const std::int64_t days = today.daysUntil(expiry->toLocal().date());
    if (days < 0) return TrainingState::lapsed;
    if (days <= 30) return TrainingState::expiring;
    return TrainingState::current;
}

bool beats(const TrainingStatus& a, const TrainingStatus& b) {
    if (a.state != b.state) return static_cast<int>(a.state) > static_cast<int>(b.state);
    const std::string left = a.credential && a.credential->expiresOn ? *a.credential->expiresOn : "9999-12-31";
    const std::string right = b.credential && b.credential->expiresOn ? *b.credential->expiresOn : "9999-12-31";
    return left > right;
}

}  // namespace

std::string humanizeVaultKey(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '_') c = ' ';
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

std::vector<VaultCredential> parseVaultCredentials(const Json& answer) {
    return list<VaultCredential>(at(unwrap(answer), "credentials"), VaultCredential::fromJson);
}

std::string expiryStatusLabel(ExpiryStatus status) {
    switch (status) {
        case ExpiryStatus::expired: return "Expired";
        case ExpiryStatus::expiring: return "Expiring";
        case ExpiryStatus::valid: return "Valid";
        case ExpiryStatus::noExpiry: break;
    }
    return "No expiry";
}

std::string toString(ExpiryStatus status) {
    switch (status) {
        case ExpiryStatus::expired: return "ExpiryStatus.expired";
        case ExpiryStatus::expiring: return "ExpiryStatus.expiring";
        case ExpiryStatus::valid: return "ExpiryStatus.valid";
        case ExpiryStatus::noExpiry: break;
    }
    return "ExpiryStatus.noExpiry";
}

std::string trainingStateLabel(TrainingState state) {
    switch (state) {
        case TrainingState::missing: return "Missing";
        case TrainingState::lapsed: return "Lapsed";
        case TrainingState::expiring: return "Expiring";
        case TrainingState::current: break;
    }
    return "Current";
}

std::string toString(TrainingState state) {
    switch (state) {
        case TrainingState::missing: return "TrainingState.missing";
        case TrainingState::lapsed: return "TrainingState.lapsed";
        case TrainingState::expiring: return "TrainingState.expiring";
        case TrainingState::current: break;
    }
    return "TrainingState.current";
}

VaultCredential VaultCredential::fromJson(const Json& json) {
    VaultCredential c;
    c.id = idOr(at(json, "id"));
    c.kind = idOr(at(json, "kind"));
    c.kindLabel = labelOr(json, "kind_label", "kind");
    c.name = str(at(json, "name"));
    c.issuer = str(at(json, "issuer"));
    c.jurisdiction = str(at(json, "jurisdiction"));
    c.numberMasked = str(at(json, "number_masked"));
    c.issuedOn = str(at(json, "issued_on"));
    c.expiresOn = str(at(json, "expires_on"));
    c.status = str(at(json, "status"));
    c.expiryStatus = expiryFrom(at(json, "expiry_status"));
    c.documentId = str(at(json, "document_id"));
    c.verificationSource = str(at(json, "verification_source"));
    c.mateAttestedOn = str(at(json, "mate_attested_on"));
    c.recertDueOn = str(at(json, "recert_due_on"));
    c.trainingTopic = str(at(json, "training_topic"));
    return c;
}

VaultCredentialDetail VaultCredentialDetail::fromJson(const Json& json) {
    return {VaultCredential::fromJson(json), str(at(json, "number"))};
}

CredentialKind CredentialKind::fromJson(const Json& json) {
    CredentialKind k;
    k.id = idOr(at(json, "id"));
    k.label = labelOr(json, "label", "id");
    k.defaultIssuer = str(at(json, "default_issuer"));
    k.expires = boolOrTrue(at(json, "expires"));
    k.orgLevel = boolean(at(json, "org_level"));
    k.extraDateField = str(at(json, "extra_date_field"));
    k.extraDateLabel = str(at(json, "extra_date_label"));
    return k;
}

TrainingTopic TrainingTopic::fromJson(const Json& json) {
    return {idOr(at(json, "id")), labelOr(json, "label", "id")};
}

VaultCatalog VaultCatalog::fromJson(const Json& json) {
    const Json body = unwrap(json);
    VaultCatalog c;
    c.kinds = list<CredentialKind>(at(body, "kinds"), CredentialKind::fromJson);
    c.trainingTopics = list<TrainingTopic>(at(body, "training_topics"), TrainingTopic::fromJson);
    const Json& categories = at(body, "ce_categories");
    if (categories.is_object()) {
        for (auto it = categories.begin(); it != categories.end(); ++it)
            c.ceCategories.emplace_back(it.key(), it.value().is_null() ? it.key() : idOr(it.value()));
    } else if (categories.is_array()) {
        // Older servers send a list of {"id", "label"}.
        for (const Json& entry : mapList(categories)) {
            auto id = str(at(entry, "id"));
            if (id) c.ceCategories.emplace_back(*id, labelOr(entry, "label", "id"));
        }
    }
    c.ceFormats = stringList(at(body, "ce_formats"));
    c.jurisdictions = stringList(at(body, "jurisdictions"));
    return c;
}

const CredentialKind* VaultCatalog::kindById(const std::optional<std::string>& id) const {
    if (!id) return nullptr;
    for (const auto& k : kinds)
        if (k.id == *id) return &k;
    return nullptr;
}

std::vector<CredentialKind> VaultCatalog::personalKinds() const {
    std::vector<CredentialKind> out;
    for (const auto& k : kinds)
        if (!k.orgLevel) out.push_back(k);
    return out;
}

std::string VaultCatalog::categoryLabel(const std::optional<std::string>& key) const {
    if (!key) return "Uncategorized";
    for (const auto& [id, label] : ceCategories)
        if (id == *key) return label;
    return humanizeVaultKey(*key);
}

ReadinessCycle ReadinessCycle::fromJson(const Json& json) {
    ReadinessCycle c;
    c.renewalDue = str(at(json, "renewal_due"));
    c.windowOpens = str(at(json, "window_opens"));
    c.licenseVoid = str(at(json, "license_void"));
    c.ceYear = intOrNull(at(json, "ce_year"));
    c.phase = str(at(json, "phase"));
    return c;
}

std::string ReadinessCycle::phaseLabel() const {
    if (!phase) return "";
    if (*phase == "ce_year") return "CE year";
    if (*phase == "renewal_window") return "Renewal window open";
    if (*phase == "late") return "Late";
    return humanizeVaultKey(*phase);
}

ReadinessItem ReadinessItem::fromJson(const Json& json) {
    ReadinessItem i;
    i.id = idOr(at(json, "id"));
    i.label = strOr(at(json, "label"));
    i.status = strOr(at(json, "status"), "gap");
    i.detail = str(at(json, "detail"));
    i.hoursNeeded = number(at(json, "hours_needed"));
    return i;
}

ReadinessDeadline ReadinessDeadline::fromJson(const Json& json) {
    return {idOr(at(json, "id")), strOr(at(json, "label")), str(at(json, "date")), intOrNull(at(json, "days_until"))};
}

MissingCertificate MissingCertificate::fromJson(const Json& json) { return {idOr(at(json, "id"))}; }

CeSummary CeSummary::fromJson(const Json& json) {
    CeSummary s;
    s.year = intOrNull(at(json, "year"));
    const Json& byCategory = at(json, "hours_by_category");
    if (byCategory.is_object())
        for (auto it = byCategory.begin(); it != byCategory.end(); ++it)
            s.hoursByCategory.emplace_back(it.key(), num(it.value()));
    s.countedHours = num(at(json, "counted_hours"));
    s.facultyCreditHours = num(at(json, "faculty_credit_hours"));
    s.excludedHours = num(at(json, "excluded_hours"));
    s.draftCount = intOrNull(at(json, "draft_count")).value_or(0);
    s.draftHours = num(at(json, "draft_hours"));
    s.requiredHours = number(at(json, "required_hours"));
    s.remainingHours = number(at(json, "remaining_hours"));
    return s;
}

CredentialReadiness CredentialReadiness::fromJson(const Json& json) {
    const Json body = unwrap(json);
    CredentialReadiness r;
    r.jurisdiction = str(at(body, "jurisdiction"));
    r.title = str(at(body, "title"));
    r.cycle = ReadinessCycle::fromJson(map(at(body, "cycle")));
    const Json& score = at(body, "score_percent");
    if (auto whole = intOrNull(score)) r.scorePercent = *whole;
    else if (auto real = number(score)) r.scorePercent = static_cast<int>(std::lround(*real));
    r.satisfied = intOrNull(at(body, "satisfied")).value_or(0);
    r.required = intOrNull(at(body, "required")).value_or(0);
    r.items = list<ReadinessItem>(at(body, "items"), ReadinessItem::fromJson);
    r.gaps = list<ReadinessItem>(at(body, "gaps"), ReadinessItem::fromJson);
    r.ce = CeSummary::fromJson(map(at(body, "ce")));
    r.auditReady = boolean(at(body, "audit_ready"));
    r.missingCertificates = list<MissingCertificate>(at(body, "missing_certificates"), MissingCertificate::fromJson);
    r.deadlines = list<ReadinessDeadline>(at(body, "deadlines"), ReadinessDeadline::fromJson);
    r.notes = stringList(at(body, "notes"));
    return r;
}

bool CredentialReadiness::allRequirementsMet() const { return required > 0 && satisfied >= required && gaps.empty(); }

bool CredentialReadiness::showAuditReady() const { return auditReady && allRequirementsMet(); }

const ReadinessDeadline* CredentialReadiness::renewalDeadline() const {
    for (const auto& d : deadlines)
        if (d.id == "renewal_due") return &d;
    return nullptr;
}

CredentialRuleProfile CredentialRuleProfile::fromJson(const Json& json) {
    CredentialRuleProfile p;
    p.primaryJurisdiction = strOr(at(json, "primary_jurisdiction"), "NC");
    p.prescribesControlled = boolOrNull(at(json, "prescribes_controlled"));
    p.facultyStatus = strOr(at(json, "faculty_status"), "none");
    p.firstLicensedOn = str(at(json, "first_licensed_on"));
    return p;
}

Json CredentialRuleProfile::toJson() const {
    Json out = Json::object();
    out["primary_jurisdiction"] = primaryJurisdiction;
    out["prescribes_controlled"] = prescribesControlled ? Json(*prescribesControlled) : Json(nullptr);
    out["faculty_status"] = facultyStatus;
    out["first_licensed_on"] = firstLicensedOn ? Json(*firstLicensedOn) : Json(nullptr);
    return out;
}

SharingConsent SharingConsent::fromJson(const Json& json) {
    return {idOr(at(json, "space_id")), str(at(json, "space_name"))};
}

bool TrainingSlot::matches(const VaultCredential& credential) const {
    return credential.kind == kind && (!topic || credential.trainingTopic == topic);
}

const std::vector<TrainingSlot>& trainingSlots() {
    static const std::vector<TrainingSlot> slots{
        {"training", std::string("osha_bbp"), "osha_bbp", "OSHA bloodborne pathogens"},
        {"training", std::string("osha_hazcom"), "osha_hazcom", "OSHA hazard communication"},
        {"training", std::string("infection_control"), "infection_control", "Infection control"},
        {"training", std::string("hipaa"), "hipaa", "HIPAA"},
        {"life_support", std::nullopt, "life_support", "CPR / BLS"},
    };
    return slots;
}

const TrainingStatus TrainingStatus::kMissing{};

TrainingStatus TrainingStatus::of(const TrainingSlot& slot, const std::vector<VaultCredential>& credentials,
                                  const platform::CivilDate& today) {
    std::optional<TrainingStatus> kept;
    for (const auto& credential : credentials) {
        if (!slot.matches(credential)) continue;
        TrainingStatus candidate{classify(credential, today), credential};
        if (!kept || beats(candidate, *kept)) kept = std::move(candidate);
    }
    return kept ? *kept : kMissing;
}

CeEntry CeEntry::fromJson(const Json& json) {
    CeEntry e;
    e.id = idOr(at(json, "id"));
    e.title = strOr(at(json, "title"));
    e.provider = str(at(json, "provider"));
    e.sponsor = str(at(json, "sponsor"));
    e.instructor = str(at(json, "instructor"));
    e.completedOn = str(at(json, "completed_on"));
    e.hours = num(at(json, "hours"));
    e.category = str(at(json, "category"));
    e.format = str(at(json, "format"));
    e.documentId = str(at(json, "document_id"));
    e.hasCertificate = boolean(at(json, "has_certificate")) || e.documentId.has_value();
    e.source = str(at(json, "source"));
    e.confirmed = boolOrTrue(at(json, "confirmed"));
    return e;
}

CeLedger CeLedger::fromJson(const Json& json) {
    const Json body = unwrap(json);
    return {list<CeEntry>(at(body, "entries"), CeEntry::fromJson), CeSummary::fromJson(map(at(body, "summary")))};
}

CeExtraction CeExtraction::fromJson(const Json& json) {
    CeExtraction x;
    x.title = str(at(json, "title"));
    x.provider = str(at(json, "provider"));
    x.sponsor = str(at(json, "sponsor"));
    x.instructor = str(at(json, "instructor"));
    x.completedOn = str(at(json, "completed_on"));
    x.hours = number(at(json, "hours"));
    x.category = str(at(json, "category"));
    x.format = str(at(json, "format"));
    x.confidence = number(at(json, "confidence"));
    x.warnings = stringList(at(json, "warnings"));
    x.missingFields = stringList(at(json, "missing_fields"));
    return x;
}

CeExtractResult CeExtractResult::fromJson(const Json& json) {
    const Json body = unwrap(json);
    return {CeEntry::fromJson(map(at(body, "entry"))), CeExtraction::fromJson(map(at(body, "extraction")))};
}

DocumentUploadTicket DocumentUploadTicket::fromJson(const Json& json) {
    const Json body = unwrap(json);
    DocumentUploadTicket t;
    t.objectPath = strOr(at(body, "object_path"));
    t.uploadUrl = strOr(at(body, "upload_url"));
    const Json headers = map(at(body, "headers"));
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (!it.value().is_null()) t.headers.emplace_back(it.key(), idOr(it.value()));
    return t;
}

VaultDocument VaultDocument::fromJson(const Json& json) { return {idOr(at(json, "id")), str(at(json, "title"))}; }

TrainingExtraction TrainingExtraction::fromJson(const Json& json) {
    const Json& inner = at(json, "extraction");
    const Json& from = inner.is_object() ? inner : json;
    TrainingExtraction x;
    x.isTrainingCertificate = boolOrTrue(at(from, "is_training_certificate"));
    x.kind = str(at(from, "kind"));
    x.trainingTopic = str(at(from, "training_topic"));
    x.title = str(at(from, "title"));
    x.issuer = str(at(from, "issuer"));
    x.completedOn = str(at(from, "completed_on"));
    x.expiresOn = str(at(from, "expires_on"));
    return x;
}

}  // namespace quorvane

#pragma once
// The records of the credential vault and CE ledger, each read from the
// server's answer by its fromJson, which never fails on missing or mistyped
// values. Dates stay "yyyy-MM-dd" text; rules parse them where they need to.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/time/civil_date.h"

namespace quorvane {

enum class ExpiryStatus { expired, expiring, valid, noExpiry };
// "Expired", "Expiring", "Valid", "No expiry".
std::string expiryStatusLabel(ExpiryStatus status);
// "ExpiryStatus.expired" and so on.
std::string toString(ExpiryStatus status);

struct VaultCredential {
    std::string id;
    std::string kind;
    std::string kindLabel;
    std::optional<std::string> name;
    std::optional<std::string> issuer;
    std::optional<std::string> jurisdiction;
    std::optional<std::string> numberMasked;
    std::optional<std::string> issuedOn;
    std::optional<std::string> expiresOn;
    std::optional<std::string> status;
    ExpiryStatus expiryStatus = ExpiryStatus::noExpiry;
    std::optional<std::string> documentId;
    std::optional<std::string> verificationSource;
    std::optional<std::string> mateAttestedOn;
    std::optional<std::string> recertDueOn;
    std::optional<std::string> trainingTopic;

    static VaultCredential fromJson(const nlohmann::ordered_json& json);
    bool operator==(const VaultCredential&) const = default;
};

// One credential with its full number, which only its own pages show.
struct VaultCredentialDetail {
    VaultCredential credential;
    std::optional<std::string> number;

    static VaultCredentialDetail fromJson(const nlohmann::ordered_json& json);
    bool operator==(const VaultCredentialDetail&) const = default;
};

struct CredentialKind {
    std::string id;
    std::string label;
    std::optional<std::string> defaultIssuer;
    bool expires = true;
    // A practice's credential rather than a person's.
    bool orgLevel = false;
    // The body key and label of one more date this kind asks for.
    std::optional<std::string> extraDateField;
    std::optional<std::string> extraDateLabel;

    static CredentialKind fromJson(const nlohmann::ordered_json& json);
    bool operator==(const CredentialKind&) const = default;
};

struct TrainingTopic {
    std::string id;
    std::string label;

    static TrainingTopic fromJson(const nlohmann::ordered_json& json);
    bool operator==(const TrainingTopic&) const = default;
};

struct VaultCatalog {
    std::vector<CredentialKind> kinds;
    std::vector<TrainingTopic> trainingTopics;
    // Category key and label, in the server's order.
    std::vector<std::pair<std::string, std::string>> ceCategories;
    std::vector<std::string> ceFormats;
    std::vector<std::string> jurisdictions;

    static VaultCatalog fromJson(const nlohmann::ordered_json& json);
    const CredentialKind* kindById(const std::optional<std::string>& id) const;
    // The kinds a member may add for themself, in catalog order.
    std::vector<CredentialKind> personalKinds() const;
    // "Uncategorized" for no key, the catalog's label, else the key humanized.
    std::string categoryLabel(const std::optional<std::string>& key) const;
    bool operator==(const VaultCatalog&) const = default;
};

struct ReadinessCycle {
    std::optional<std::string> renewalDue;
    std::optional<std::string> windowOpens;
    std::optional<std::string> licenseVoid;
    std::optional<int> ceYear;
    std::optional<std::string> phase;

    static ReadinessCycle fromJson(const nlohmann::ordered_json& json);
    // "CE year", "Renewal window open", "Late", "" without a phase.
    std::string phaseLabel() const;
    bool operator==(const ReadinessCycle&) const = default;
};

struct ReadinessItem {
    std::string id;
    std::string label;
    // "met" for a satisfied requirement.
    std::string status = "gap";
    std::optional<std::string> detail;
    std::optional<double> hoursNeeded;

    static ReadinessItem fromJson(const nlohmann::ordered_json& json);
    bool operator==(const ReadinessItem&) const = default;
};

struct ReadinessDeadline {
    std::string id;
    std::string label;
    std::optional<std::string> date;
    std::optional<int> daysUntil;

    static ReadinessDeadline fromJson(const nlohmann::ordered_json& json);
    bool operator==(const ReadinessDeadline&) const = default;
};

struct MissingCertificate {
    std::string id;

    static MissingCertificate fromJson(const nlohmann::ordered_json& json);
    bool operator==(const MissingCertificate&) const = default;
};

struct CeSummary {
    std::optional<int> year;
    std::vector<std::pair<std::string, double>> hoursByCategory;
    double countedHours = 0;
    double facultyCreditHours = 0;
    double excludedHours = 0;
    int draftCount = 0;
    double draftHours = 0;
    std::optional<double> requiredHours;
    std::optional<double> remainingHours;

    static CeSummary fromJson(const nlohmann::ordered_json& json);
    bool operator==(const CeSummary&) const = default;
};

struct CredentialReadiness {
    std::optional<std::string> jurisdiction;
    std::optional<std::string> title;
    ReadinessCycle cycle;
    int scorePercent = 0;
    int satisfied = 0;
    int required = 0;
    std::vector<ReadinessItem> items;
    std::vector<ReadinessItem> gaps;
    CeSummary ce;
    bool auditReady = false;
    std::vector<MissingCertificate> missingCertificates;
    std::vector<ReadinessDeadline> deadlines;
    std::vector<std::string> notes;

    static CredentialReadiness fromJson(const nlohmann::ordered_json& json);
    bool allRequirementsMet() const;
    bool showAuditReady() const;
    // The first deadline with the id "renewal_due", if any.
    const ReadinessDeadline* renewalDeadline() const;
    bool operator==(const CredentialReadiness&) const = default;
};

struct CredentialRuleProfile {
    std::string primaryJurisdiction = "NC";
    // None: not answered yet.
    std::optional<bool> prescribesControlled;
    std::string facultyStatus = "none";
    std::optional<std::string> firstLicensedOn;

    static CredentialRuleProfile fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const CredentialRuleProfile&) const = default;
};

struct SharingConsent {
    std::string spaceId;
    std::optional<std::string> spaceName;

    static SharingConsent fromJson(const nlohmann::ordered_json& json);
    bool operator==(const SharingConsent&) const = default;
};

// Worst to best.
enum class TrainingState { missing, lapsed, expiring, current };
// "Missing", "Lapsed", "Expiring", "Current".
std::string trainingStateLabel(TrainingState state);
std::string toString(TrainingState state);

// One training requirement: a credential kind and, optionally, its topic;
// the fixed slots also carry their id and the label shown for them.
struct TrainingSlot {
    std::string kind;
    std::optional<std::string> topic;
    std::string id;
    std::string label;

    // The kind, and the topic when the slot names one.
    bool matches(const VaultCredential& credential) const;
};

// The five trainings the credentials tab always shows, in display order.
const std::vector<TrainingSlot>& trainingSlots();

struct TrainingStatus {
    TrainingState state = TrainingState::missing;
    std::optional<VaultCredential> credential;

    static const TrainingStatus kMissing;
    // The best of the member's credentials that fill the slot, judged by
    // calendar days from `today` (the local date) to each expiry.
    static TrainingStatus of(const TrainingSlot& slot, const std::vector<VaultCredential>& credentials,
                             const platform::CivilDate& today);
    bool operator==(const TrainingStatus&) const = default;
};

struct CeEntry {
    std::string id;
    std::string title;
    std::optional<std::string> provider;
    std::optional<std::string> sponsor;
    std::optional<std::string> instructor;
    std::optional<std::string> completedOn;
    double hours = 0;
    std::optional<std::string> category;
    std::optional<std::string> format;
    std::optional<std::string> documentId;
    bool hasCertificate = false;
    std::optional<std::string> source;
    // A draft until confirmed; drafts do not count.
    bool confirmed = true;

    static CeEntry fromJson(const nlohmann::ordered_json& json);
    bool operator==(const CeEntry&) const = default;
};

struct CeLedger {
    std::vector<CeEntry> entries;
    CeSummary summary;

    static CeLedger fromJson(const nlohmann::ordered_json& json);
    bool operator==(const CeLedger&) const = default;
};

struct CeExtraction {
    std::optional<std::string> title;
    std::optional<std::string> provider;
    std::optional<std::string> sponsor;
    std::optional<std::string> instructor;
    std::optional<std::string> completedOn;
    std::optional<double> hours;
    std::optional<std::string> category;
    std::optional<std::string> format;
    std::optional<double> confidence;
    std::vector<std::string> warnings;
    std::vector<std::string> missingFields;

    static CeExtraction fromJson(const nlohmann::ordered_json& json);
    bool operator==(const CeExtraction&) const = default;
};

struct CeExtractResult {
    CeEntry entry;
    CeExtraction extraction;

    static CeExtractResult fromJson(const nlohmann::ordered_json& json);
    bool operator==(const CeExtractResult&) const = default;
};

struct DocumentUploadTicket {
    std::string objectPath;
    std::string uploadUrl;
    // The headers the PUT must carry, and no others.
    std::vector<std::pair<std::string, std::string>> headers;

    static DocumentUploadTicket fromJson(const nlohmann::ordered_json& json);
    bool operator==(const DocumentUploadTicket&) const = default;
};

struct VaultDocument {
    std::string id;
    std::optional<std::string> title;

    static VaultDocument fromJson(const nlohmann::ordered_json& json);
    bool operator==(const VaultDocument&) const = default;
};

struct TrainingExtraction {
    bool isTrainingCertificate = true;
    std::optional<std::string> kind;
    std::optional<std::string> trainingTopic;
    std::optional<std::string> title;
    std::optional<std::string> issuer;
    std::optional<std::string> completedOn;
    std::optional<std::string> expiresOn;

    static TrainingExtraction fromJson(const nlohmann::ordered_json& json);
    bool operator==(const TrainingExtraction&) const = default;
};

// The objects of the answer's "credentials" list.
std::vector<VaultCredential> parseVaultCredentials(const nlohmann::ordered_json& answer);

// "renewal_window" reads "Renewal window".
std::string humanizeVaultKey(const std::string& text);

}  // namespace quorvane

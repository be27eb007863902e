#include "app/models/credential_vault/vault_records.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <tuple>

#include "app/models/credential_vault/vault_dates.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

Json parse(const char* text) { return Json::parse(text); }

// Pins the process's time zone for one test.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(VaultCredentialTest, EmptyObjectGivesDefaultsAndExpiryMatchesExactly) {
    const VaultCredential empty = VaultCredential::fromJson(Json::object());
    EXPECT_EQ(empty, VaultCredential{});
    EXPECT_EQ(empty.expiryStatus, ExpiryStatus::noExpiry);
    EXPECT_EQ(VaultCredential::fromJson(Json::array()), VaultCredential{});
    struct Case {
        Json value;
        ExpiryStatus status;
    };
    const Case cases[] = {{"expired", ExpiryStatus::expired}, {"expiring", ExpiryStatus::expiring},
                          {"valid", ExpiryStatus::valid},     {"EXPIRED", ExpiryStatus::noExpiry},
                          {nullptr, ExpiryStatus::noExpiry},  {3, ExpiryStatus::noExpiry}};
    for (const auto& c : cases)
        EXPECT_EQ(VaultCredential::fromJson(Json{{"expiry_status", c.value}}).expiryStatus, c.status) << c.value;
    EXPECT_EQ(expiryStatusLabel(ExpiryStatus::noExpiry), "No expiry");
    EXPECT_EQ(toString(ExpiryStatus::expiring), "ExpiryStatus.expiring");
}

TEST(VaultCredentialTest, ReadsEveryFieldEmptyTextIsNoneAndLabelsFallBack) {
    const VaultCredential c = VaultCredential::fromJson(parse(R"({
        "id": 42, "kind": "state_license", "name": "", "issuer": "NC Board", "number_masked": "***123",
        "issued_on": "2020-01-01", "expires_on": "2027-01-31", "status": "active", "expiry_status": "valid",
        "document_id": "d1", "verification_source": "document", "mate_attested_on": "2024-05-01",
        "recert_due_on": "2026-05-01", "training_topic": null, "verified_at": "x"})"));
    EXPECT_EQ(c.id, "42");
    EXPECT_EQ(c.kindLabel, "state_license");
    EXPECT_FALSE(c.name);
    EXPECT_EQ(c.issuer, "NC Board");
    EXPECT_EQ(c.numberMasked, "***123");
    EXPECT_EQ(c.expiresOn, "2027-01-31");
    EXPECT_EQ(c.documentId, "d1");
    EXPECT_EQ(c.mateAttestedOn, "2024-05-01");
    EXPECT_FALSE(c.trainingTopic);
    const VaultCredentialDetail d =
        VaultCredentialDetail::fromJson(Json{{"id", "c1"}, {"kind_label", "DEA"}, {"number", "AB1234567"}});
    EXPECT_EQ(d.credential.kindLabel, "DEA");
    EXPECT_EQ(d.number, "AB1234567");
}

TEST(VaultReadersTest, CoercionsTable) {
    struct Case {
        const char* body;
        double hours;
        bool hasCertificate;
        bool confirmed;
    };
    const Case cases[] = {
        {R"({"hours": "2.5"})", 2.5, false, true},
        {R"({"hours": "two"})", 0, false, true},
        {R"({"hours": 3, "has_certificate": false, "document_id": "d"})", 3, true, true},
        {R"({"has_certificate": "true", "confirmed": null})", 0, true, true},
        {R"({"has_certificate": "TRUE", "document_id": "", "confirmed": "false"})", 0, false, false},
        {R"({"confirmed": 0})", 0, false, false},
        {R"({"confirmed": "true"})", 0, false, true},
    };
    for (const auto& c : cases) {
        const CeEntry e = CeEntry::fromJson(parse(c.body));
        EXPECT_EQ(e.hours, c.hours) << c.body;
        EXPECT_EQ(e.hasCertificate, c.hasCertificate) << c.body;
        EXPECT_EQ(e.confirmed, c.confirmed) << c.body;
    }
    struct Score {
        Json value;
        int percent;
    };
    const Score scores[] = {{87.6, 87}, {"87.6", 88}, {"87", 87}, {"high", 0}, {nullptr, 0}, {-2.7, -2}};
    for (const auto& s : scores)
        EXPECT_EQ(CredentialReadiness::fromJson(Json{{"score_percent", s.value}}).scorePercent, s.percent) << s.value;
    EXPECT_EQ(CeSummary::fromJson(parse(R"({"draft_count": "2.0", "year": "2026"})")).draftCount, 0);
    EXPECT_EQ(CeSummary::fromJson(parse(R"({"draft_count": 2.9, "year": "2026"})")).year, 2026);
}

TEST(VaultCatalogTest, KindsTopicsCategoriesAndLabels) {
    const VaultCatalog c = VaultCatalog::fromJson(parse(R"({
        "kinds": [{"id": "state_license", "label": "State license", "expires": null},
                  {"id": "dea", "expires": false, "default_issuer": "DEA", "extra_date_field": "x_on"},
                  3, "text",
                  {"id": "practice_permit", "org_level": "true"}],
        "training_topics": [{"id": "cpr"}, {"id": "opioids", "label": "Opioid prescribing"}],
        "ce_categories": {"clinical": "Clinical", "ethics": null, "risk": 7},
        "ce_formats": ["live", null, "online"],
        "jurisdictions": "NC"})"));
    ASSERT_EQ(c.kinds.size(), 3u);
    EXPECT_TRUE(c.kinds[0].expires);
    EXPECT_FALSE(c.kinds[1].expires);
    EXPECT_EQ(c.kinds[1].label, "dea");
    EXPECT_EQ(c.kinds[1].extraDateField, "x_on");
    EXPECT_TRUE(c.kinds[2].orgLevel);
    EXPECT_EQ(c.personalKinds().size(), 2u);
    ASSERT_NE(c.kindById("dea"), nullptr);
    EXPECT_EQ(c.kindById("dea")->defaultIssuer, "DEA");
    EXPECT_EQ(c.kindById(std::nullopt), nullptr);
    EXPECT_EQ(c.kindById("nope"), nullptr);
    EXPECT_EQ(c.trainingTopics[0].label, "cpr");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(c.ceCategories, (Pairs{{"clinical", "Clinical"}, {"ethics", "ethics"}, {"risk", "7"}}));
    EXPECT_EQ(c.ceFormats, (std::vector<std::string>{"live", "online"}));
    EXPECT_TRUE(c.jurisdictions.empty());
    EXPECT_EQ(c.categoryLabel(std::nullopt), "Uncategorized");
    EXPECT_EQ(c.categoryLabel("clinical"), "Clinical");
    EXPECT_EQ(c.categoryLabel("practice_management"), "Practice management");
}

TEST(CredentialReadinessTest, DerivedFlagsAndPhaseLabels) {
    struct Case {
        const char* body;
        bool allMet;
        bool auditReady;
    };
    const Case cases[] = {
        {R"({"required": 0, "satisfied": 0, "audit_ready": true})", false, false},
        {R"({"required": 3, "satisfied": 3, "audit_ready": true})", true, true},
        {R"({"required": 3, "satisfied": 3, "audit_ready": true, "gaps": [{"id": "cpr"}]})", false, false},
        {R"({"required": 3, "satisfied": 2, "audit_ready": true})", false, false},
        {R"({"required": 3, "satisfied": 4, "audit_ready": "yes"})", true, false},
    };
    for (const auto& c : cases) {
        const CredentialReadiness r = CredentialReadiness::fromJson(parse(c.body));
        EXPECT_EQ(r.allRequirementsMet(), c.allMet) << c.body;
        EXPECT_EQ(r.showAuditReady(), c.auditReady) << c.body;
    }
    const std::pair<const char*, const char*> phases[] = {
        {"ce_year", "CE year"}, {"renewal_window", "Renewal window open"}, {"late", "Late"}, {"grace_period", "Grace period"}};
    for (const auto& [phase, label] : phases)
        EXPECT_EQ(CredentialReadiness::fromJson(Json{{"cycle", {{"phase", phase}}}}).cycle.phaseLabel(), label);
    EXPECT_EQ(CredentialReadiness::fromJson(Json{{"cycle", "x"}}).cycle.phaseLabel(), "");

    const CredentialReadiness r = CredentialReadiness::fromJson(parse(R"({
        "jurisdiction": "NC", "cycle": {"ce_year": 2026, "renewal_due": "2027-01-31"},
        "items": [{"id": "ce", "label": "CE hours", "status": "met", "hours_needed": "15"}],
        "gaps": [{"id": "cpr", "detail": "Upload a CPR card"}],
        "ce": {"year": 2026, "hours_by_category": {"clinical": 6, "ethics": "x"}, "counted_hours": 8},
        "missing_certificates": [{"id": "e1"}, {"id": "e2"}, 4],
        "deadlines": [{"id": "renewal_due", "days_until": "12"}], "notes": ["a", 2]})"));
    EXPECT_EQ(r.cycle.ceYear, 2026);
    EXPECT_EQ(r.items[0].hoursNeeded, 15.0);
    EXPECT_EQ(r.gaps[0].status, "gap");
    using Hours = std::vector<std::pair<std::string, double>>;
    EXPECT_EQ(r.ce.hoursByCategory, (Hours{{"clinical", 6}, {"ethics", 0}}));
    EXPECT_EQ(r.missingCertificates.size(), 2u);
    ASSERT_NE(r.renewalDeadline(), nullptr);
    EXPECT_EQ(r.renewalDeadline()->daysUntil, 12);
    EXPECT_EQ(r.notes, (std::vector<std::string>{"a", "2"}));
}

TEST(CredentialRuleProfileTest, DefaultsAndTheFourKeysInOrder) {
    const CredentialRuleProfile empty = CredentialRuleProfile::fromJson(Json::object());
    EXPECT_EQ(empty.primaryJurisdiction, "NC");
    EXPECT_EQ(empty.facultyStatus, "none");
    EXPECT_FALSE(empty.prescribesControlled);
    EXPECT_EQ(empty.toJson().dump(),
              R"({"primary_jurisdiction":"NC","prescribes_controlled":null,"faculty_status":"none","first_licensed_on":null})");
    const CredentialRuleProfile p = CredentialRuleProfile::fromJson(
        parse(R"({"first_licensed_on": "2012-06-01", "prescribes_controlled": "nope", "faculty_status": "adjunct"})"));
    EXPECT_EQ(p.prescribesControlled, false);
    EXPECT_EQ(p.toJson().dump(),
              R"({"primary_jurisdiction":"NC","prescribes_controlled":false,"faculty_status":"adjunct","first_licensed_on":"2012-06-01"})");
}

TEST(VaultAnswersTest, LedgerExtractionTicketDocumentAndTrainingReading) {
    const CeLedger ledger = CeLedger::fromJson(
        parse(R"({"data": {"entries": [{"id": "e1", "title": "Implants"}, 1], "summary": {"counted_hours": 3}}})"));
    ASSERT_EQ(ledger.entries.size(), 1u);
    EXPECT_EQ(ledger.summary.countedHours, 3);
    // "data" beside another key is not an envelope.
    EXPECT_TRUE(CeLedger::fromJson(parse(R"({"data": {"entries": [{"id": "e1"}]}, "ok": true})")).entries.empty());

    const CeExtractResult x = CeExtractResult::fromJson(parse(R"({
        "entry": {"id": "d1", "confirmed": false},
        "extraction": {"hours": "1.5", "confidence": 0.79, "warnings": ["date"], "missing_fields": ["sponsor", null]}})"));
    EXPECT_FALSE(x.entry.confirmed);
    EXPECT_EQ(x.extraction.hours, 1.5);
    EXPECT_EQ(x.extraction.confidence, 0.79);
    EXPECT_EQ(x.extraction.missingFields, std::vector<std::string>{"sponsor"});

    const DocumentUploadTicket t = DocumentUploadTicket::fromJson(parse(R"({
        "object_path": "u/1/doc", "upload_url": "https://storage.example/x",
        "headers": {"Content-Type": "application/pdf", "x-goog-meta": null, "x-size": 12}})"));
    using Headers = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(t.headers, (Headers{{"Content-Type", "application/pdf"}, {"x-size", "12"}}));
    EXPECT_TRUE(DocumentUploadTicket::fromJson(parse(R"({"headers": ["a"]})")).headers.empty());

    EXPECT_EQ(VaultDocument::fromJson(parse(R"({"id": "doc1", "title": ""})")), (VaultDocument{"doc1", std::nullopt}));

    const TrainingExtraction inner =
        TrainingExtraction::fromJson(parse(R"({"extraction": {"is_training_certificate": false, "kind": "training"}})"));
    EXPECT_FALSE(inner.isTrainingCertificate);
    EXPECT_EQ(inner.kind, "training");
    const TrainingExtraction bare = TrainingExtraction::fromJson(parse(R"({"extraction": 3, "title": "BLS"})"));
    EXPECT_TRUE(bare.isTrainingCertificate);
    EXPECT_EQ(bare.title, "BLS");
    EXPECT_EQ(SharingConsent::fromJson(parse(R"({"space_id": 7})")).spaceId, "7");
}

VaultCredential training(std::string id, std::optional<std::string> expires, std::optional<std::string> status = {},
                         std::optional<std::string> topic = std::string("cpr"),
                         ExpiryStatus expiry = ExpiryStatus::noExpiry) {
    VaultCredential c;
    c.id = std::move(id);
    c.kind = "training";
    c.trainingTopic = std::move(topic);
    c.expiresOn = std::move(expires);
    c.status = std::move(status);
    c.expiryStatus = expiry;
    return c;
}

TEST(TrainingStatusTest, PicksTheBestCandidateOfTheSlot) {
    const platform::CivilDate today(2026, 3, 10);
    const TrainingSlot cpr{"training", std::string("cpr")};
    struct Case {
        const char* name;
        std::vector<VaultCredential> credentials;
        TrainingState state;
        std::optional<std::string> winner;
    };
    const Case cases[] = {
        {"none", {}, TrainingState::missing, std::nullopt},
        {"other topic", {training("a", "2027-01-01", {}, std::string("opioids"))}, TrainingState::missing, std::nullopt},
        {"later expiry wins", {training("a", "2027-01-01"), training("b", "2028-01-01")}, TrainingState::current, "b"},
        {"no expiry beats an expiry", {training("a", "2028-01-01"), training("b", std::nullopt)}, TrainingState::current, "b"},
        {"equal keeps the first", {training("a", "2028-01-01"), training("b", "2028-01-01")}, TrainingState::current, "a"},
        {"expiring beats lapsed", {training("a", "2026-03-01"), training("b", "2026-03-20")}, TrainingState::expiring, "b"},
        {"today is expiring", {training("a", "2026-03-10")}, TrainingState::expiring, "a"},
        {"yesterday is lapsed", {training("a", "2026-03-09")}, TrainingState::lapsed, "a"},
        {"30 days is expiring", {training("a", "2026-04-09")}, TrainingState::expiring, "a"},
        {"31 days is current", {training("a", "2026-04-10")}, TrainingState::current, "a"},
        {"status lapsed wins over a future date", {training("a", "2030-01-01", std::string("lapsed"))}, TrainingState::lapsed, "a"},
        {"unreadable expiry, expired", {training("a", "soon", {}, std::string("cpr"), ExpiryStatus::expired)}, TrainingState::lapsed, "a"},
        {"unreadable expiry, valid", {training("a", "soon", {}, std::string("cpr"), ExpiryStatus::valid)}, TrainingState::current, "a"},
    };
    for (const auto& c : cases) {
        const TrainingStatus s = TrainingStatus::of(cpr, c.credentials, today);
        EXPECT_EQ(s.state, c.state) << c.name;
        EXPECT_EQ(s.credential ? std::optional<std::string>(s.credential->id) : std::nullopt, c.winner) << c.name;
    }
    // A slot without a topic takes any topic of its kind.
    EXPECT_EQ(TrainingStatus::of({"training", std::nullopt}, {training("a", "2027-01-01", {}, std::nullopt)}, today).state,
              TrainingState::current);
    EXPECT_EQ(TrainingStatus::of(cpr, {}, today), TrainingStatus::kMissing);
    EXPECT_EQ(trainingStateLabel(TrainingState::lapsed), "Lapsed");
    EXPECT_EQ(toString(TrainingState::current), "TrainingState.current");
}

TEST(TrainingStatusTest, TheFiveSlotsAndWhatFillsEach) {
    const auto& slots = trainingSlots();
    ASSERT_EQ(slots.size(), 5u);
    const std::vector<std::tuple<std::string, std::string, std::string, std::optional<std::string>>> table{
        {"osha_bbp", "OSHA bloodborne pathogens", "training", "osha_bbp"},
        {"osha_hazcom", "OSHA hazard communication", "training", "osha_hazcom"},
        {"infection_control", "Infection control", "training", "infection_control"},
        {"hipaa", "HIPAA", "training", "hipaa"},
        {"life_support", "CPR / BLS", "life_support", std::nullopt},
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(slots[i].id, std::get<0>(table[i]));
        EXPECT_EQ(slots[i].label, std::get<1>(table[i]));
        EXPECT_EQ(slots[i].kind, std::get<2>(table[i]));
        EXPECT_EQ(slots[i].topic, std::get<3>(table[i]));
    }
    const platform::CivilDate today(2026, 3, 10);
    VaultCredential cpr = training("cpr", "2027-05-01", {}, std::nullopt);
    cpr.kind = "life_support";
    const std::vector<VaultCredential> mine{training("old", "2025-01-01", {}, std::string("osha_bbp")),
                                            training("new", "2027-01-01", {}, std::string("osha_bbp")),
                                            training("hip", std::nullopt, {}, std::string("hipaa")),
                                            training("hip2", "2030-01-01", {}, std::string("hipaa")), cpr};
    struct Case {
        std::string slot;
        TrainingState state;
        std::optional<std::string> winner;
    };
    for (const Case& c : {Case{"osha_bbp", TrainingState::current, "new"}, Case{"osha_hazcom", TrainingState::missing, {}},
                          Case{"infection_control", TrainingState::missing, {}},
                          Case{"hipaa", TrainingState::current, "hip"},
                          Case{"life_support", TrainingState::current, "cpr"}}) {
        const auto slot = std::find_if(slots.begin(), slots.end(), [&](const TrainingSlot& s) { return s.id == c.slot; });
        const TrainingStatus s = TrainingStatus::of(*slot, mine, today);
        EXPECT_EQ(s.state, c.state) << c.slot;
        EXPECT_EQ(s.credential ? std::optional<std::string>(s.credential->id) : std::nullopt, c.winner) << c.slot;
    }
    // The CPR card fills its own slot and no training's.
    for (const TrainingSlot& slot : slots) EXPECT_EQ(slot.matches(cpr), slot.id == "life_support") << slot.id;
    EXPECT_FALSE(slots[0].matches(training("x", std::nullopt, {}, std::nullopt)));
}

TEST(TrainingStatusTest, CountsCalendarDaysAcrossDaylightSaving) {
    ZoneScope zone("America/New_York");
    // Clocks go forward on 8 March 2026: the two local midnights are 23 hours apart.
    const platform::CivilDate today(2026, 3, 9);
    EXPECT_EQ(TrainingStatus::of({"training", std::nullopt}, {training("a", "2026-03-08", {}, std::nullopt)}, today).state,
              TrainingState::lapsed);
    // A time-stamped expiry counts by its local day: 02:30 UTC on the 9th is still the 8th in New York.
    EXPECT_EQ(
        TrainingStatus::of({"training", std::nullopt}, {training("a", "2026-03-09T02:30:00Z", {}, std::nullopt)}, today)
            .state,
        TrainingState::lapsed);
    EXPECT_EQ(
        TrainingStatus::of({"training", std::nullopt}, {training("a", "2026-03-09T12:00:00Z", {}, std::nullopt)}, today)
            .state,
        TrainingState::expiring);
    // 31 calendar days across the change are 31 days less an hour: still current.
    EXPECT_EQ(TrainingStatus::of({"training", std::nullopt}, {training("a", "2026-04-07", {}, std::nullopt)},
                                 platform::CivilDate(2026, 3, 7))
                  .state,
              TrainingState::current);
    // Falling back on 1 November: 30 days and an hour are still 30 days.
    EXPECT_EQ(TrainingStatus::of({"training", std::nullopt}, {training("a", "2026-11-30", {}, std::nullopt)},
                                 platform::CivilDate(2026, 10, 31))
                  .state,
              TrainingState::expiring);
}

TEST(VaultDatesTest, FormatsParsesAndShows) {
    EXPECT_EQ(formatVaultDate(platform::CivilDate(2026, 3, 5)), "2026-03-05");
    EXPECT_EQ(formatVaultDate(platform::CivilDate(987, 1, 2)), "0987-01-02");
    const std::pair<double, const char*> hours[] = {{3.0, "3"}, {12.0, "12"}, {0.1, "0.1"}, {1.5, "1.5"},
                                                    {0.25, "0.25"}, {1.999, "2"}, {0.333, "0.33"}, {0, "0"}};
    for (const auto& [h, text] : hours) EXPECT_EQ(formatHours(h), text) << h;
    EXPECT_FALSE(parseVaultDate(std::nullopt));
    EXPECT_FALSE(parseVaultDate(std::string()));
    EXPECT_FALSE(parseVaultDate(std::string("not a date")));
    ZoneScope zone("America/New_York");
    const auto midnight = parseVaultDate(std::string("2026-03-05"));
    ASSERT_TRUE(midnight);
    EXPECT_EQ(midnight->hour(), 0);
    EXPECT_EQ(midnight->day(), 5);
    EXPECT_EQ(displayDate(std::string("2026-03-05"), "en_US"), "Mar 5, 2026");
    for (const std::optional<std::string>& v : {std::optional<std::string>(), std::optional<std::string>(""),
                                               std::optional<std::string>("soon")})
        EXPECT_EQ(displayDate(v, "en_US"), "-");
}

}  // namespace
}  // namespace quorvane

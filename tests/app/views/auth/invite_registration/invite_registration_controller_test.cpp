// The controller behind an invitation's registration page, against the local
// backend in this process on the loop's virtual clock: the seeded
// invitations load with their pre-fill and steps, a missing one stops after
// one attempt, three server errors end in Retry, which then loads it; the
// draft goes both ways between the fields and the store; each step's check,
// the moves and the ways off the page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/config/root/root_providers.h"
#include "app/core/errors/developer_log.h"
#include "app/services/practice/practice_service.h"
#include "app/repositories/invite/invite_providers.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/repositories/npi/npi_repository.h"
#include "app/utils/storage.h"
#include "app/views/auth/invite_profile_photo_upload/invite_after_signup.h"
#include "app/views/auth/invite_registration/invite_email_code_flow.h"
#include "app/views/auth/invite_registration/invite_npi_lookup_flow.h"
#include "app/config/auth/auth_error_copy.h"
#include "app/views/auth/invite_registration/invite_register_submit.h"
#include "app/views/auth/invite_registration/invite_registration_controller.h"
#include "app/views/auth/invite_registration/invite_registration_policy.h"
#include "devserver/areas/invites/invites_api.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;
using Step = InviteOnboardingStep;
using Field = InviteRegistrationController::Field;
using devserver::demoInviteId;
using quorvane::testing::MemoryPreferences;

// The backend's registry, or a record a test writes; while `hold` is set each
// answer waits until the test releases it.
class HeldNpiRepository final : public NpiRepository {
public:
    explicit HeldNpiRepository(std::shared_ptr<NpiRepository> real) : real_(std::move(real)) {}
    platform::Future<std::optional<NpiLookupResult>> lookupNpi(std::string npi) override {
        asked.push_back(npi);
        if (hold) {
            held.emplace_back();
            return held.back().future();
        }
        if (auto it = table.find(npi); it != table.end()) return platform::makeReadyFuture(std::optional(it->second));
        return askBackend(std::move(npi));
    }
    // Backend lookups not yet answered; the fixture lets them end before
    // the backend goes.
    int open = 0;
    std::vector<std::string> asked;
    bool hold = false;
    std::vector<platform::Promise<std::optional<NpiLookupResult>>> held;
    std::map<std::string, NpiLookupResult> table;

private:
    platform::Future<std::optional<NpiLookupResult>> askBackend(std::string npi) {
        ++open;
        struct Close {
            int& n;
            ~Close() { --n; }
        } close{open};
        auto asking = real_->lookupNpi(std::move(npi));
        co_return co_await std::move(asking);
    }
    std::shared_ptr<NpiRepository> real_;
};

// The backend's repository, except for the invitations a test puts here.
class TableInviteRepository final : public InviteRepository {
public:
    explicit TableInviteRepository(std::shared_ptr<InviteRepository> real) : real_(std::move(real)) {}
    std::map<std::string, InviteModel> table;

    platform::Future<std::vector<InviteModel>> getAllInvites() override { return real_->getAllInvites(); }
    platform::Future<std::vector<InviteModel>> getPendingInvites() override { return real_->getPendingInvites(); }
    platform::Future<std::vector<InviteModel>> listSpaceInvites(std::string id) override {
        return real_->listSpaceInvites(std::move(id));
    }
    platform::Future<InviteModel> createInvite(InviteModel i) override { return real_->createInvite(std::move(i)); }
    platform::Future<std::optional<CreateSpaceInviteResult>> createSpaceInvite(std::string a, std::string b,
                                                                               nlohmann::ordered_json c,
                                                                               std::optional<std::string> d,
                                                                               std::string e, std::string f) override {
        return real_->createSpaceInvite(a, b, c, d, e, f);
    }
    platform::Future<std::optional<BatchSpaceInviteResult>> createSpaceInvitesBatch(
        std::optional<nlohmann::ordered_json> a, std::optional<std::string> b, std::vector<BatchSpaceInviteRequestRow> c,
        std::string d) override {
        return real_->createSpaceInvitesBatch(a, b, c, d);
    }
    platform::Future<bool> acceptRegisterInvite(std::string id) override { return real_->acceptRegisterInvite(id); }
    platform::Future<bool> declineRegisterInvite(std::string id) override { return real_->declineRegisterInvite(id); }
    platform::Future<ResendOutcome> resendInvite(std::string id) override { return real_->resendInvite(id); }
    platform::Future<bool> deleteInvite(std::string id) override { return real_->deleteInvite(id); }
    platform::Future<InviteModel> getRegisterInvite(std::string id) override {
        auto it = table.find(id);
        if (it != table.end()) return platform::makeReadyFuture(it->second);
        return real_->getRegisterInvite(id);
    }
    // Answers a test sets for the next send or confirm, else the backend's.
    std::optional<InviteEmailCodeSendResult> nextSend;
    std::optional<InviteEmailCodeConfirmResult> nextConfirm;
    platform::Future<InviteEmailCodeSendResult> sendInviteEmailCode(std::string id) override {
        if (auto scripted = std::exchange(nextSend, std::nullopt)) return platform::makeReadyFuture(std::move(*scripted));
        return real_->sendInviteEmailCode(id);
    }
    platform::Future<InviteEmailCodeConfirmResult> confirmInviteEmailCode(std::string a, std::string b,
                                                                          std::string c) override {
        if (auto scripted = std::exchange(nextConfirm, std::nullopt))
            return platform::makeReadyFuture(std::move(*scripted));
        return real_->confirmInviteEmailCode(a, b, c);
    }
    // The answer a test sets for the registration, and what was sent.
    std::function<platform::Future<std::optional<AcceptInviteResult>>()> nextAccept;
    std::vector<InviteRegistration> accepted;
    platform::Future<std::optional<AcceptInviteResult>> acceptInviteWithRegistration(InviteRegistration r) override {
        accepted.push_back(r);
        if (nextAccept) return nextAccept();
        return real_->acceptInviteWithRegistration(std::move(r));
    }

private:
    std::shared_ptr<InviteRepository> real_;
};

class InviteRegistrationControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) savedTz = tz;
        setenv("TZ", "America/Denver", 1);
        tzset();
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
        options.mailbox = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            mails.push_back(line);
        };
        backend.start(loop, std::move(options));
        repository = std::make_shared<TableInviteRepository>(std::make_shared<InviteRepositoryImpl>(backend.api));
        clock = std::make_unique<platform::FixedClock>(platform::DateTime::local(2026, 5, 4, 8, 0));
        platform::ProviderContainer::Options o;
        o.overrides.push_back(inviteRepositoryProvider.overrideWithValue(std::shared_ptr<InviteRepository>(repository)));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(std::shared_ptr<platform::Preferences>(prefs)));
        o.overrides.push_back(
            inviteOnboardingClockProvider.overrideWithValue(static_cast<const platform::Clock*>(clock.get())));
        o.overrides.push_back(
            practiceServiceProvider.overrideWithValue(std::make_shared<PracticeService>(backend.api->client())));
        npi = std::make_shared<HeldNpiRepository>(std::make_shared<NpiRepositoryImpl>(backend.api));
        o.overrides.push_back(npiRepositoryProvider.overrideWithValue(std::shared_ptr<NpiRepository>(npi)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        for (auto& c : controllers) c->dispose();
        loop.runUntil([this] { return npi->open == 0; }, std::chrono::seconds(5));
        controllers.clear();
        container.reset();
        if (savedTz)
            setenv("TZ", savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::shared_ptr<InviteRegistrationController> page(const std::string& inviteId) {
        InviteRegistrationController::PageLinks links;
        links.container = container.get();
        links.inviteId = inviteId;
        links.mounted = [this] { return shown; };
        links.refresh = [this](const std::function<void()>& change) {
            ++refreshes;
            change();
        };
        links.go = [this](const std::string& route) { routes.push_back(route); };
        links.announce = [this](const std::string& text) { announced.push_back(text); };
        auto c = std::make_shared<InviteRegistrationController>(std::move(links));
        controllers.push_back(c);
        return c;
    }
    std::shared_ptr<InviteRegistrationController> loaded(const std::string& inviteId) {
        auto c = page(inviteId);
        auto f = c->loadInviteDetails();
        EXPECT_TRUE(testing_repositories::settleWithRetriesOn(loop, f));
        return c;
    }
    std::size_t logged(const std::string& what) {
        std::lock_guard lock(logMutex);
        std::size_t n = 0;
        for (const std::string& l : log)
            if (l.find(what) != std::string::npos) ++n;
        return n;
    }
    std::size_t publicReads(const std::string& id) {
        std::lock_guard lock(logMutex);
        std::size_t n = 0;
        for (const std::string& l : log)
            if (l.find("GET /public/invites/" + id) != std::string::npos) ++n;
        return n;
    }
    InviteModel tableInvite(const std::string& id, Json metadata, std::optional<std::string> npiPrefill = {}) {
        InviteModel i;
        i.id = id;
        i.email = "new.person@example.test";
        i.metadata = std::move(metadata);
        i.npiPrefill = std::move(npiPrefill);
        i.expiresAt = platform::DateTime::local(2099, 1, 1);
        repository->table[id] = i;
        return i;
    }
    std::optional<Json> storedDraft(const std::string& id) {
        auto text = prefs->getString(inviteOnboardingDraftKey(id));
        if (!text) return std::nullopt;
        return Json::parse(*text);
    }

    std::optional<std::string> savedTz;
    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::mutex logMutex;
    std::vector<std::string> log;
    std::vector<std::string> mails;
    std::shared_ptr<TableInviteRepository> repository;
    std::shared_ptr<HeldNpiRepository> npi;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<platform::FixedClock> clock;
    std::unique_ptr<platform::ProviderContainer> container;
    std::vector<std::shared_ptr<InviteRegistrationController>> controllers;
    bool shown = true;
    int refreshes = 0;
    std::vector<std::string> routes;
    std::vector<std::string> announced;
};

TEST_F(InviteRegistrationControllerTest, TheSeededDentistLoadsWithItsPrefillAndSteps) {
    auto c = loaded(demoInviteId("new-dentist"));
    ASSERT_TRUE(c->invite());
    EXPECT_FALSE(c->loading());
    EXPECT_FALSE(c->lookupFailed());
    EXPECT_EQ(c->stepError(), std::nullopt);
    EXPECT_EQ(c->text(Field::npi), "1765432103");
    EXPECT_EQ(c->text(Field::firstName), "Rosa");
    EXPECT_EQ(c->text(Field::phone), "") << "the public view carries only the masked number";
    EXPECT_EQ(c->prefill().at("firstName"), "Rosa");
    EXPECT_EQ(c->prefill().at("npi"), "1765432103");
    const InviteOnboardingState s = c->onboarding();
    EXPECT_TRUE(s.configured);
    EXPECT_EQ(s.steps, (InviteOnboardingSteps{Step::welcome, Step::role, Step::identity, Step::photo, Step::phone,
                                              Step::pledge, Step::verifyEmail, Step::password}));
    EXPECT_EQ(s.index, 0);
    EXPECT_EQ(publicReads(demoInviteId("new-dentist")), 1u);
}

// Every seeded invitation names its member type by the wire code, so each
// one offers the role step.
TEST_F(InviteRegistrationControllerTest, EverySeededNewcomersRoleIsKnown) {
    for (const char* seed : {"new-dentist", "new-student"}) {
        auto c = loaded(demoInviteId(seed));
        ASSERT_TRUE(c->invite()) << seed;
        EXPECT_TRUE(inviteHasKnownRole(&*c->invite())) << seed;
    }
}

TEST_F(InviteRegistrationControllerTest, DeadInvitationsAndAnExistingAccountForgetTheirDraft) {
    struct Case {
        const char* seed;
        bool accountExists;
    };
    for (const Case& c : std::vector<Case>{{"new-expired", false}, {"new-accepted", false}, {"new-existing-account", true}}) {
        const std::string id = demoInviteId(c.seed);
        prefs->values[inviteOnboardingDraftKey(id)] =
            Json{{"step", "phone"}, {"savedAt", clock->now().toIso8601()}, {"draft", Json::object()}}.dump();
        auto ctl = loaded(id);
        ASSERT_TRUE(ctl->invite()) << c.seed;
        EXPECT_EQ(ctl->accountExists(), c.accountExists) << c.seed;
        EXPECT_FALSE(prefs->containsKey(inviteOnboardingDraftKey(id))) << c.seed;
        ctl->advance();
        EXPECT_FALSE(prefs->containsKey(inviteOnboardingDraftKey(id))) << c.seed << ": nothing written after";
    }
}

TEST_F(InviteRegistrationControllerTest, AMissingInvitationStopsAfterOneAttempt) {
    auto c = loaded("no-such-invite");
    EXPECT_EQ(publicReads("no-such-invite"), 1u);
    EXPECT_FALSE(c->invite());
    EXPECT_FALSE(c->loading());
    EXPECT_FALSE(c->lookupFailed());
    EXPECT_EQ(c->stepError(), std::optional<std::string>(kInviteLoadFailedText));
}

TEST_F(InviteRegistrationControllerTest, ThreeServerErrorsEndInRetryWhichThenLoads) {
    const std::string id = demoInviteId("new-student");
    backend.server->faults().failNext("GET", "/public/invites/:id", 503, 3);
    auto c = page(id);
    const auto started = loop.now();
    auto f = c->loadInviteDetails();
    ASSERT_TRUE(testing_repositories::settleWithRetriesOn(loop, f));
    EXPECT_GE(loop.now() - started, std::chrono::milliseconds(1500)) << "0.5 s, then 1 s";
    EXPECT_EQ(publicReads(id), 3u);
    EXPECT_TRUE(c->lookupFailed());
    EXPECT_EQ(c->stepError(), std::nullopt);
    EXPECT_FALSE(c->invite());

    auto retry = c->retryLoadInviteDetails();
    EXPECT_TRUE(c->loading());
    EXPECT_FALSE(c->lookupFailed());
    ASSERT_TRUE(testing_repositories::settleWithRetriesOn(loop, retry));
    ASSERT_TRUE(c->invite());
    EXPECT_EQ(c->text(Field::firstName), "Jonah");
    EXPECT_FALSE(c->lookupFailed());
}

TEST_F(InviteRegistrationControllerTest, APageClosedDuringTheFirstWaitEndsWithTheFirstFailure) {
    const std::string id = demoInviteId("new-student");
    backend.server->faults().failNext("GET", "/public/invites/:id", 503, 3);
    auto c = page(id);
    std::exception_ptr error;
    bool done = false;
    auto fetch = [&]() -> platform::Future<void> {
        try {
            auto pending = inviteFetchWithColdStartRetry(*container, id, [this] { return shown; });
            co_await std::move(pending);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto f = fetch();
    loop.runUntil([&] { return publicReads(id) == 1 && loop.pendingTimers() > 0; }, std::chrono::seconds(5));
    shown = false;
    ASSERT_TRUE(testing_repositories::settleWithRetriesOn(loop, f));
    EXPECT_TRUE(done);
    EXPECT_TRUE(error);
    EXPECT_EQ(publicReads(id), 1u);
}

TEST_F(InviteRegistrationControllerTest, ThePrefillIsNotSavedButAnEmptiedFieldIsAndComesBack) {
    const std::string id = "table-draft";
    tableInvite(id, Json{{"memberType", "dental_resident"}, {"firstName", "Ana"}, {"lastName", "Reyes"},
                         {"preferredFirstName", "Annie"}, {"phone", "+15035550100"}});
    auto c = loaded(id);
    EXPECT_TRUE(c->preferredNamePrefilled());
    EXPECT_EQ(c->text(Field::preferredFirstName), "Annie");
    EXPECT_FALSE(c->text(Field::phone).empty()) << "a plain number goes into the field in display form";
    c->advance();
    auto saved = storedDraft(id);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["draft"], Json::object()) << "nothing typed yet";
    c->setText(Field::preferredFirstName, " Annie ");
    saved = storedDraft(id);
    EXPECT_EQ((*saved)["draft"], Json({{"residencyProgram", ""}})) << "untouched pre-fill is not saved";

    c->setText(Field::firstName, "");
    c->setText(Field::lastName, "  Reyes  ");
    c->setText(Field::residencyProgram, "  OHSU GPR ");
    c->onGraduationYearChanged(2027);
    saved = storedDraft(id);
    EXPECT_EQ((*saved)["draft"], Json({{"firstName", ""}, {"graduationYear", 2027}, {"residencyProgram", "OHSU GPR"}}));

    c->dispose();
    loop.runUntilIdle();
    auto again = loaded(id);
    EXPECT_EQ(again->text(Field::firstName), "") << "restored as emptied";
    EXPECT_EQ(again->text(Field::lastName), "Reyes");
    EXPECT_EQ(again->text(Field::residencyProgram), "OHSU GPR");
    EXPECT_EQ(again->graduationYear(), std::optional<int>(2027));
    EXPECT_EQ(again->onboarding().step(), Step::role);
}

TEST_F(InviteRegistrationControllerTest, DraftSchoolPledgeAndProviderComeBackByTheirRules) {
    struct Case {
        const char* name;
        Json draft;
        std::optional<std::string> schoolId;
        bool pledged;
        std::optional<std::string> provider;
    };
    const std::vector<Case> cases{
        {"real school and current pledge",
         Json{{"dentalSchoolId", "ohsu"}, {"dentalSchoolName", "OHSU"}, {"pledgeVersion", "2026-10-01"},
              {"socialProvider", "Google"}},
         "ohsu", true, "Google"},
        {"placeholder school, old pledge", Json{{"dentalSchoolId", "fallback-3"}, {"pledgeVersion", "2025-01-01"}},
         std::nullopt, false, std::nullopt},
    };
    int n = 0;
    for (const Case& k : cases) {
        const std::string id = "table-restore-" + std::to_string(n++);
        tableInvite(id, Json{{"memberType", "dental_student"}});
        prefs->values[inviteOnboardingDraftKey(id)] =
            Json{{"step", "identity"}, {"savedAt", clock->now().toIso8601()}, {"draft", k.draft}}.dump();
        auto c = loaded(id);
        EXPECT_EQ(c->restoredSchoolId(), k.schoolId) << k.name;
        EXPECT_EQ(c->dentalSchoolIdForAccept(), k.schoolId) << k.name;
        EXPECT_EQ(c->pledgeAcceptance().has_value(), k.pledged) << k.name;
        EXPECT_EQ(c->rememberedSocialProvider(), k.provider) << k.name;
        EXPECT_EQ(c->stepProblem(Step::pledge).has_value(), !k.pledged) << k.name;
    }
}

TEST_F(InviteRegistrationControllerTest, StepAndEducationChecks) {
    tableInvite("school", Json{{"memberType", "dental_student"}});
    tableInvite("program", Json{{"memberType", "dental_resident"}});
    tableInvite("required", Json{{"memberType", "dentist"}});
    tableInvite("none", Json{{"memberType", "faculty"}});
    DentalSchoolModel ohsu;
    ohsu.id = "ohsu";
    ohsu.name = "OHSU";
    struct Case {
        const char* name;
        const char* invite;
        std::map<Field, std::string> fields;
        std::optional<int> year;
        bool school;
        std::optional<std::string> education;
        std::optional<std::string> identity;
    };
    const std::map<Field, std::string> named{{Field::firstName, "Ana"}, {Field::lastName, "Reyes"}};
    auto with = [&](std::map<Field, std::string> extra) {
        auto m = named;
        for (auto& [k, v] : extra) m[k] = v;
        return m;
    };
    const std::vector<Case> cases{
        {"school missing", "school", named, 2027, false, "Choose your dental school.", "Choose your dental school."},
        {"year missing", "school", named, std::nullopt, true, "Add your graduation year.", "Add your graduation year."},
        {"school done", "school", named, 2027, true, std::nullopt, std::nullopt},
        {"school done, no first name", "school", {{Field::lastName, "Reyes"}}, 2027, true, std::nullopt,
         "First name is required"},
        {"program missing", "program", named, std::nullopt, false,
         "Add your NPI, or your residency program and completion year.",
         "Add your NPI, or your residency program and completion year."},
        {"program without year", "program", with({{Field::residencyProgram, "GPR"}}), std::nullopt, false,
         "Add your NPI, or your residency program and completion year.",
         "Add your NPI, or your residency program and completion year."},
        {"program with year", "program", with({{Field::residencyProgram, "GPR"}}), 2027, false, std::nullopt,
         std::nullopt},
        {"program with NPI", "program", with({{Field::npi, "1234567893"}}), std::nullopt, false, std::nullopt,
         std::nullopt},
        {"program with a bad NPI", "program", with({{Field::npi, "1234567890"}}), std::nullopt, false, std::nullopt,
         "That NPI doesn't look right. Check the digits."},
        {"required NPI missing", "required", named, std::nullopt, false, std::nullopt, "NPI is required"},
        {"no last name", "none", {{Field::firstName, "Ana"}}, std::nullopt, false, std::nullopt,
         "Last name is required"},
        {"none asked", "none", named, std::nullopt, false, std::nullopt, std::nullopt},
    };
    for (const Case& k : cases) {
        auto c = loaded(k.invite);
        for (const auto& [f, v] : k.fields) c->setText(f, v);
        c->onGraduationYearChanged(k.year);
        if (k.school) c->onSchoolSelected(ohsu);
        EXPECT_EQ(c->educationProblem(), k.education) << k.name;
        EXPECT_EQ(c->stepProblem(Step::identity), k.identity) << k.name;
        c->dispose();
        loop.runUntilIdle();
    }
    auto c = loaded("none");
    EXPECT_EQ(c->stepProblem(Step::welcome), std::nullopt);
    EXPECT_EQ(c->stepProblem(Step::photo), std::nullopt) << "no photo is required in this build";
    c->setText(Field::phone, "555-12");
    EXPECT_EQ(c->stepProblem(Step::phone), std::optional<std::string>("Phone number is too short"));
    EXPECT_EQ(c->stepProblem(Step::pledge), std::optional<std::string>("Agree to keep patient info out to continue."));
    EXPECT_EQ(c->stepProblem(Step::verifyEmail), std::optional<std::string>("Verify your email to continue."));
}

TEST_F(InviteRegistrationControllerTest, ContinueMovesOnlyPastADoneStep) {
    tableInvite("walk", Json{{"memberType", "dental_student"}});
    auto c = loaded("walk");
    EXPECT_EQ(c->onboarding().steps,
              (InviteOnboardingSteps{Step::welcome, Step::role, Step::identity, Step::photo, Step::phone, Step::pledge,
                                     Step::verifyEmail, Step::password}))
        << "\"dental_student\" is a known code";
    c->continueFrom(Step::welcome);
    EXPECT_TRUE(c->isCurrentStep(Step::role));
    c->continueFrom(Step::role);
    EXPECT_TRUE(c->isCurrentStep(Step::identity));
    c->setText(Field::firstName, "Ana");
    c->setText(Field::lastName, "Reyes");
    c->continueFrom(Step::identity);
    EXPECT_EQ(c->stepError(), std::optional<std::string>("Choose your dental school."));
    EXPECT_TRUE(c->isCurrentStep(Step::identity)) << "a valid form with an education problem stays";
    DentalSchoolModel school;
    school.id = "ohsu";
    c->onSchoolSelected(school);
    c->onGraduationYearChanged(2028);
    c->continueFrom(Step::identity);
    EXPECT_TRUE(c->isCurrentStep(Step::photo));
    EXPECT_EQ(c->stepError(), std::nullopt) << "cleared on the move";
    c->continueFrom(Step::photo);
    c->setText(Field::phone, "12345");
    c->skipPhone();
    EXPECT_EQ(c->text(Field::phone), "") << "an invalid number is emptied by skip";
    EXPECT_TRUE(c->isCurrentStep(Step::pledge));
    c->continueFrom(Step::pledge);
    EXPECT_EQ(c->stepError(), std::optional<std::string>("Agree to keep patient info out to continue."));
    c->onPledgeAgreed(PiiPledgeAcceptance{});
    EXPECT_TRUE(c->isCurrentStep(Step::verifyEmail));
    EXPECT_EQ((*storedDraft("walk"))["draft"]["pledgeVersion"], "2026-10-01");
    c->goBack();
    EXPECT_TRUE(c->isCurrentStep(Step::pledge));
    c->goBack();
    c->setText(Field::phone, "+1 (503) 555-0100");
    c->skipPhone();
    EXPECT_EQ(c->text(Field::phone), "+1 (503) 555-0100") << "a valid number stays";
}

TEST_F(InviteRegistrationControllerTest, LeavingThePage) {
    auto existing = loaded(demoInviteId("new-existing-account"));
    existing->goToSignInToAccept();
    EXPECT_EQ(prefs->getString("DEEP_LINK_INTENDED_ROUTE"), std::optional<std::string>("/invites"));
    EXPECT_FALSE(prefs->containsKey("DEEP_LINK_REPLACEABLE_ROUTE"));
    EXPECT_EQ(readIntendedDestinationLabel(*prefs, "/invites"), std::optional<std::string>("your invitations"));
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes.back(), "/login?intendedRoute=%2Finvites");

    auto dentist = loaded(demoInviteId("new-dentist"));
    dentist->goToPostAcceptDestination();
    ASSERT_TRUE(dentist->invite());
    EXPECT_EQ(routes.back(), "/space/" + *dentist->invite()->contextId);

    tableInvite("platform", Json::object());
    auto platformInvite = loaded("platform");
    platformInvite->goToPostAcceptDestination();
    EXPECT_EQ(routes.back(), "/login");
}

TEST(InvitePostAcceptRoute, TheSpaceIdIsOneEncodedSegment) {
    struct Case {
        std::optional<InviteContextType> type;
        std::optional<std::string> id;
        std::optional<std::string> route;
    };
    const std::vector<Case> cases{
        {InviteContextType::space, "sp-1", "/space/sp-1"},
        {InviteContextType::space, "a b%", "/space/a%20b%25"},
        {InviteContextType::space, "../admin", std::nullopt},
        {InviteContextType::space, "x?tab=admin", std::nullopt},
        {InviteContextType::space, "x#top", std::nullopt},
        {InviteContextType::space, "", std::nullopt},
        {InviteContextType::organization, "o-1", std::nullopt},
        {std::nullopt, "sp-1", std::nullopt},
    };
    for (const Case& c : cases) {
        InviteModel i;
        i.contextType = c.type;
        i.contextId = c.id;
        EXPECT_EQ(invitePostAcceptRoute(&i), c.route) << c.id.value_or("-");
    }
    EXPECT_EQ(invitePostAcceptRoute(nullptr), std::nullopt);
}

TEST_F(InviteRegistrationControllerTest, AnAnswerReachingAClosedPageIsDropped) {
    const std::string id = demoInviteId("new-dentist");
    auto c = page(id);
    auto f = c->loadInviteDetails();
    shown = false;
    ASSERT_TRUE(testing_repositories::settleWithRetriesOn(loop, f));
    EXPECT_FALSE(c->invite());
    EXPECT_TRUE(c->loading());
    EXPECT_EQ(c->text(Field::firstName), "");
}

TEST_F(InviteRegistrationControllerTest, ThePracticeImportNeedsALocationAndNeverLogsTheNpi) {
    std::vector<std::string> lines;
    DeveloperLog::setEnabled(true);
    DeveloperLog::setSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    NpiProviderInfo record;
    record.npi = "1765432103";
    record.practiceName = "Alvarez Family Dental";
    record.practiceAddress1 = "12 Harbor Way";
    record.state = "OR";
    auto noCity = inviteImportRegistryPractice(*container, record);
    ASSERT_TRUE(testing_repositories::settleOn(loop, noCity));
    EXPECT_EQ(logged("/api/practices/import-from-npi"), 0u) << "no city, no call";

    record.city = "Portland";
    backend.server->faults().failNext("POST", "/api/practices/import-from-npi", 500, 1);
    auto refused = inviteImportRegistryPractice(*container, record);
    ASSERT_TRUE(testing_repositories::settleOn(loop, refused));
    EXPECT_FALSE(refused.hasError()) << "never fails";
    EXPECT_EQ(logged("/api/practices/import-from-npi"), 1u);
    auto imported = inviteImportRegistryPractice(*container, record);
    ASSERT_TRUE(testing_repositories::settleOn(loop, imported));
    EXPECT_EQ(logged("/api/practices/import-from-npi"), 2u);

    DeveloperLog::setSink(nullptr);
    bool saidNoPractice = false;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("1765432103"), std::string::npos) << line;
        EXPECT_EQ(line.find("for NPI"), std::string::npos) << line;
        saidNoPractice = saidNoPractice || line == "[InviteRegistration] NPI practice import did not create a practice";
    }
    EXPECT_TRUE(saidNoPractice);
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

TEST(InviteEmailCodeNumbers, CodeLengthsAndTokenLifetimes) {
    for (const auto& [sent, used] : {std::pair{3, 6}, {4, 4}, {6, 6}, {10, 10}, {11, 6}, {0, 6}})
        EXPECT_EQ(inviteCodeLengthFrom(sent), used) << sent;
    for (const auto& [given, kept] : {std::pair{120, 120}, {121, 61}, {1800, 1740}, {30, 30}})
        EXPECT_EQ(inviteTokenLifetimeSeconds(given), kept) << given;
    EXPECT_EQ(inviteWrongCodeLengthText(4), "Enter the 4-digit code from the email.");
    EXPECT_EQ(inviteWrongCodeLengthText(6), "Enter the 6-digit code from the email.");
}

TEST_F(InviteRegistrationControllerTest, TheMailedCodeVerifiesTheAddressAndMovesOn) {
    auto c = loaded(demoInviteId("new-dentist"));
    c->onboardingNotifier()->goTo(Step::verifyEmail);
    auto flow = c->emailCodeFlow();
    c->continueFrom(Step::verifyEmail);
    ASSERT_TRUE(loop.runUntil([&] { return flow->pendingVerificationId().has_value(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(flow->codeSent());
    EXPECT_EQ(flow->codeLength(), 6);
    EXPECT_GT(flow->resendSecondsLeft(), 0) << "no second code at once";
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back().rfind("Code sent to ", 0), 0u) << announced.back();
    std::string code;
    {
        std::lock_guard lock(logMutex);
        ASSERT_EQ(mails.size(), 1u);
        code = mails.back().substr(mails.back().rfind(' ') + 1);
    }
    flow->setCode(code.substr(0, 4));
    auto shortCode = flow->confirmEmailCode();
    loop.runUntilIdle();
    EXPECT_EQ(c->stepError(), std::optional<std::string>("Enter the 6-digit code from the email."));
    EXPECT_EQ(logged("/confirm"), 0u) << "refused without a request";
    flow->setCode(code);
    auto confirmed = flow->confirmEmailCode();
    ASSERT_TRUE(testing_repositories::settleWithRetriesOn(loop, confirmed));
    EXPECT_TRUE(flow->emailVerified());
    ASSERT_TRUE(flow->verificationToken());
    EXPECT_FALSE(flow->pendingVerificationId());
    EXPECT_EQ(flow->resendSecondsLeft(), 0);
    EXPECT_EQ(c->stepError(), std::nullopt);
    EXPECT_EQ(announced.back(), "Email verified");
    EXPECT_TRUE(c->isCurrentStep(Step::password)) << "the step moves on by itself";
    EXPECT_EQ(c->stepProblem(Step::verifyEmail), std::nullopt);
}

TEST_F(InviteRegistrationControllerTest, TheResendCountdownTicksOnTheLoopsClockAndRetryAfterOnlyLengthensIt) {
    tableInvite("codes", Json{{"memberType", "dentist"}});
    auto c = loaded("codes");
    auto flow = c->emailCodeFlow();
    repository->nextSend = InviteEmailCodeSent{"v-1", 30, 4};
    auto sent = flow->sendEmailCode();
    loop.runUntilIdle();
    EXPECT_EQ(flow->codeLength(), 4);
    EXPECT_EQ(flow->resendSecondsLeft(), 30);
    loop.advance(std::chrono::seconds(20));
    loop.runUntilIdle();
    EXPECT_EQ(flow->resendSecondsLeft(), 10);
    InviteEmailCodeError soon{429, "resend_too_soon", std::nullopt, std::nullopt, 5, std::nullopt};
    flow->onEmailCodeError(soon);
    EXPECT_EQ(flow->resendSecondsLeft(), 10) << "a shorter wait leaves the countdown";
    soon.retryAfterSeconds = 40;
    flow->onEmailCodeError(soon);
    EXPECT_EQ(flow->resendSecondsLeft(), 40);
    EXPECT_EQ(c->stepError(), std::optional<std::string>("A code was just sent. You can send another in 40 seconds."));
    auto refused = flow->sendEmailCode();
    loop.runUntilIdle();
    EXPECT_EQ(flow->pendingVerificationId(), std::optional<std::string>("v-1")) << "no send while counting down";
    loop.advance(std::chrono::seconds(41));
    loop.runUntilIdle();
    EXPECT_EQ(flow->resendSecondsLeft(), 0);
    c->dispose();
    loop.advance(std::chrono::seconds(5));
    loop.runUntilIdle();
}

TEST_F(InviteRegistrationControllerTest, EachCodeErrorHasItsEffect) {
    using Error = InviteEmailCodeError;
    struct Case {
        const char* name;
        Error error;
        bool pendingKept;
        std::optional<std::string> text;
        bool locked;
        int countdown;
    };
    const std::vector<Case> cases = {
        {"invalid, attempts unknown", {400, "invalid_code", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, true,
         "That code is not right. Use the code from the newest email.", false, 0},
        {"invalid, none left", {400, "invalid_code", std::nullopt, 0, std::nullopt, std::nullopt}, false,
         "That code is not right. Send a new code to try again.", false, 0},
        {"invalid, two left", {400, "invalid_code", std::nullopt, 2, std::nullopt, std::nullopt}, true,
         "That code is not right. 2 attempts left. Use the code from the newest email.", false, 0},
        {"expired", {400, "code_expired", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, false,
         "That code has expired. Send a new code. Use the code from the newest email.", false, 0},
        {"too many attempts", {429, "too_many_attempts", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, false,
         "Too many wrong tries for that code. Send a new code.", false, 0},
        {"lifetime, no wait", {429, "too_many_codes", std::nullopt, std::nullopt, std::nullopt, "lifetime"}, true,
         "This invitation cannot send more codes. Continue with Google or Apple instead, or ask for a new invite.",
         true, 0},
        {"lifetime, a wait", {429, "too_many_codes", std::nullopt, std::nullopt, 90, "lifetime"}, true,
         std::nullopt, false, 90},
        {"no answer", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, true,
         "We could not reach the server. Check your connection and try again.", false, 0},
    };
    for (const Case& k : cases) {
        tableInvite("errors", Json{{"memberType", "dentist"}});
        auto c = loaded("errors");
        auto flow = c->emailCodeFlow();
        repository->nextSend = InviteEmailCodeSent{"v-9", 0, 6};
        auto sent = flow->sendEmailCode();
        loop.runUntilIdle();
        ASSERT_TRUE(flow->pendingVerificationId()) << k.name;
        flow->setCode("123456");
        repository->nextConfirm = InviteEmailCodeConfirmFailed{k.error};
        auto confirmed = flow->confirmEmailCode();
        loop.runUntilIdle();
        EXPECT_EQ(flow->pendingVerificationId().has_value(), k.pendingKept) << k.name;
        const std::string e = k.error.error.value_or("");
        const bool emptied = e == "invalid_code" || e == "code_expired" || e == "too_many_attempts";
        EXPECT_EQ(flow->code(), emptied ? "" : "123456") << k.name;
        if (k.text) EXPECT_EQ(c->stepError(), k.text) << k.name;
        if (k.text) EXPECT_EQ(announced.back(), *k.text) << k.name;
        EXPECT_EQ(flow->lockedMessage().has_value(), k.locked) << k.name;
        EXPECT_EQ(flow->resendSecondsLeft(), k.countdown) << k.name;
        c->dispose();
        loop.runUntilIdle();
    }
}

TEST_F(InviteRegistrationControllerTest, ACodeErrorNamingADeadInvitationOrAnAccountEndsTheSteps) {
    tableInvite("dead", Json{{"memberType", "dentist"}});
    auto c = loaded("dead");
    c->emailCodeFlow()->onEmailCodeError({410, "invite_expired", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(c->deadStatus(), std::optional<InviteStatus>(InviteStatus::expired));
    EXPECT_EQ(c->stepError(), std::nullopt) << "no code error shown";
    tableInvite("exists", Json{{"memberType", "dentist"}});
    auto d = loaded("exists");
    d->syncDraft();
    d->setText(Field::firstName, "Rosa");
    d->emailCodeFlow()->onEmailCodeError(
        {409, "account_exists", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_TRUE(d->accountExists());
    EXPECT_EQ(d->stepError(), std::nullopt);
    EXPECT_FALSE(storedDraft("exists")) << "the draft goes";
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

TEST(InviteRegistrationPhone, SentInInternationalFormOrEmpty) {
    EXPECT_EQ(inviteRegistrationPhone(""), "");
    EXPECT_EQ(inviteRegistrationPhone("(503) 555-0177"), "+15035550177");
    EXPECT_EQ(inviteRegistrationPhone("+1 503 555 0177"), "+15035550177");
    EXPECT_EQ(inviteRegistrationPhone("555-12"), "") << "a number that fails the check is not sent";
}

class InviteRegisterSubmitTest : public InviteRegistrationControllerTest {
protected:
    // A page with every earlier step done, on its password step.
    std::shared_ptr<InviteRegistrationController> ready() {
        tableInvite("reg", Json{{"memberType", "dentist"}, {"firstName", "Rosa"}, {"lastName", "Alvarez"}});
        repository->table["reg"].npiPrefill = "1234567893";
        auto c = loaded("reg");
        c->setText(Field::npi, "1234567893");
        c->setText(Field::password, "abcdefgh");
        c->setText(Field::phone, "(503) 555-0177");
        c->onPledgeAgreed(PiiPledgeAcceptance{kCurrentPiiPledgeVersion});
        auto flow = c->emailCodeFlow();
        repository->nextSend = InviteEmailCodeSent{"v-1", 0, 6};
        auto sent = flow->sendEmailCode();
        loop.runUntilIdle();
        flow->setCode("123456");
        repository->nextConfirm = InviteEmailCodeConfirmed{"proof-token", 1800};
        auto confirmed = flow->confirmEmailCode();
        loop.runUntilIdle();
        c->setTermsAccepted(true);
        c->onboardingNotifier()->goTo(Step::password);
        c->syncDraft();
        return c;
    }
    void refuseWith(std::optional<int> status, std::string code, std::optional<std::string> human = std::nullopt) {
        repository->nextAccept = [status, code, human] {
            return platform::makeFailedFuture<std::optional<AcceptInviteResult>>(
                InviteRequestException(status, code, human));
        };
    }
};

TEST_F(InviteRegisterSubmitTest, TheRequestCarriesTheFieldsAndOneRunsAtATime) {
    auto c = ready();
    repository->nextAccept = [] {
        AcceptInviteResult r;
        r.membershipCreated = false;
        r.message = "You joined, but the space is full.";
        return platform::makeReadyFuture(std::optional<AcceptInviteResult>(r));
    };
    auto first = c->submitRegistration();
    auto second = c->submitRegistration();
    loop.runUntilIdle();
    ASSERT_EQ(repository->accepted.size(), 1u) << "one request";
    const InviteRegistration& sent = repository->accepted.front();
    EXPECT_EQ(sent.email, "new.person@example.test");
    EXPECT_EQ(sent.password, "abcdefgh");
    EXPECT_EQ(sent.emailVerificationToken, std::optional<std::string>("proof-token"));
    EXPECT_EQ(sent.phone, "+15035550177");
    EXPECT_EQ(sent.npi, "1234567893");
    EXPECT_EQ(sent.termsAccepted, std::optional<bool>(true));
    EXPECT_EQ(sent.pledgeVersion, std::optional<std::string>(kCurrentPiiPledgeVersion));
    EXPECT_FALSE(sent.socialLinkToken);
    EXPECT_TRUE(c->success()) << "no membership: the account-created view, no sign-in";
    EXPECT_FALSE(c->membershipCreated());
    EXPECT_EQ(c->serverMessage(), std::optional<std::string>("You joined, but the space is full."));
    EXPECT_FALSE(c->submitting());
    EXPECT_FALSE(storedDraft("reg")) << "the draft goes with the answer";
}

TEST_F(InviteRegisterSubmitTest, EachRefusalLeadsToItsView) {
    {
        auto c = ready();
        refuseWith(409, "account_exists");
        auto f = c->submitRegistration();
        loop.runUntilIdle();
        EXPECT_TRUE(c->accountExists());
        EXPECT_EQ(c->stepError(), std::nullopt);
        EXPECT_FALSE(storedDraft("reg"));
        c->dispose();
    }
    {
        auto c = ready();
        refuseWith(410, "invite_expired");
        auto f = c->submitRegistration();
        loop.runUntilIdle();
        EXPECT_EQ(c->deadStatus(), std::optional<InviteStatus>(InviteStatus::expired));
        c->dispose();
    }
    {
        auto c = ready();
        refuseWith(400, "email_verification_expired");
        auto f = c->submitRegistration();
        loop.runUntilIdle();
        EXPECT_TRUE(c->isCurrentStep(Step::verifyEmail));
        EXPECT_EQ(c->stepError(), std::optional<std::string>("Your email check timed out. Send a new code to continue."));
        EXPECT_FALSE(c->emailVerified()) << "the token is dropped";
        EXPECT_FALSE(c->submitting());
        c->dispose();
    }
    {
        auto c = ready();
        refuseWith(400, "weak_password");
        auto f = c->submitRegistration();
        loop.runUntilIdle();
        EXPECT_EQ(c->stepError(), std::optional<std::string>(AuthErrorCopy::registration(std::string("weak_password"), 400)));
        EXPECT_TRUE(c->isCurrentStep(Step::password));
        EXPECT_FALSE(c->submitting());
        c->dispose();
    }
    {
        auto c = ready();
        repository->nextAccept = [] { return platform::makeReadyFuture(std::optional<AcceptInviteResult>()); };
        auto f = c->submitRegistration();
        loop.runUntilIdle();
        EXPECT_EQ(c->stepError(), std::optional<std::string>("Something went wrong on our side. Try again in a minute."));
        EXPECT_FALSE(c->submitting());
        c->dispose();
    }
}

TEST_F(InviteRegisterSubmitTest, AnEarlierStepThatNoLongerPassesIsShownAgain) {
    auto c = ready();
    c->setText(Field::phone, "555-12");
    auto f = c->submitRegistration();
    loop.runUntilIdle();
    EXPECT_TRUE(repository->accepted.empty());
    EXPECT_TRUE(c->isCurrentStep(Step::phone));
    EXPECT_EQ(c->stepError(), std::optional<std::string>("Phone number is too short"));
    c->setText(Field::phone, "");
    c->setTermsAccepted(false);
    c->onboardingNotifier()->goTo(Step::password);
    auto g = c->submitRegistration();
    loop.runUntilIdle();
    EXPECT_EQ(c->stepError(), std::optional<std::string>("Please agree to the Terms of Service and Privacy Policy."));
    EXPECT_TRUE(repository->accepted.empty());
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

NpiLookupResult foundRecord(std::string npi, std::optional<std::string> first, std::optional<std::string> middle,
                            std::optional<std::string> last) {
    NpiProviderInfo info;
    info.npi = std::move(npi);
    info.firstName = std::move(first);
    info.middleName = std::move(middle);
    info.lastName = std::move(last);
    return NpiLookupResult{NpiLookupStatus::found, info};
}

class InviteNpiLookupTest : public InviteRegistrationControllerTest {
protected:
    // A page on an invitation that gives no NPI and no names.
    std::shared_ptr<InviteRegistrationController> blank() {
        tableInvite("npi-blank", Json{{"memberType", "dentist"}});
        return loaded("npi-blank");
    }
    void settle(std::shared_ptr<InviteNpiLookupFlow> flow) {
        for (int i = 0; i < 400 && flow->inFlight(); ++i) {
            loop.runUntil([&] { return !flow->inFlight(); }, std::chrono::milliseconds(15));
            if (flow->inFlight()) loop.advanceOpen(std::chrono::milliseconds(50));
        }
    }
};

// The seeded newcomer's invitation names her NPI: one lookup after loading,
// and the registry's names lock the fields.
TEST_F(InviteNpiLookupTest, TheInvitationsNpiIsLookedUpOnceAndLocksTheRegistryNames) {
    auto c = loaded(demoInviteId("new-dentist"));
    auto flow = c->npiLookupFlow();
    settle(flow);
    EXPECT_EQ(npi->asked, (std::vector<std::string>{"1765432103"}));
    ASSERT_TRUE(flow->npiLookupIsCurrent());
    EXPECT_TRUE(flow->identityFieldsLocked());
    EXPECT_EQ(c->text(Field::firstName), "Rosa");
    EXPECT_EQ(c->text(Field::lastName), "Alvarez");
    EXPECT_EQ(flow->identityLock().npi, "1765432103");
}

// One lookup 350 ms after the last keystroke; the same digits again cause
// none, deleting a digit and typing it back does.
TEST_F(InviteNpiLookupTest, TheLookupWaitsForQuietAndIsNotRepeatedForTheSameDigits) {
    auto c = blank();
    auto flow = c->npiLookupFlow();
    npi->table["1234567893"] = foundRecord("1234567893", "DANA", std::nullopt, "REYES");
    c->onNpiChanged("123456789");
    c->onNpiChanged("1234567893");
    loop.advance(std::chrono::milliseconds(349));
    EXPECT_TRUE(npi->asked.empty());
    EXPECT_TRUE(flow->pending());
    loop.advance(std::chrono::milliseconds(1));
    settle(flow);
    EXPECT_EQ(npi->asked.size(), 1u);
    EXPECT_EQ(c->text(Field::firstName), "Dana");
    c->onNpiChanged("1234567893");
    loop.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(npi->asked.size(), 1u) << "the same number twice is one lookup";
    c->onNpiChanged("123456789");
    EXPECT_FALSE(flow->npiLookupIsCurrent());
    EXPECT_FALSE(flow->identityFieldsLocked()) << "a changed number unlocks at once";
    EXPECT_EQ(c->text(Field::firstName), "Dana") << "the written names stay";
    c->onNpiChanged("1234567893");
    loop.advance(std::chrono::milliseconds(350));
    settle(flow);
    EXPECT_EQ(npi->asked.size(), 2u);
    c->onNpiChanged("1234567890");
    loop.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(npi->asked.size(), 2u) << "a wrong check digit is never looked up";
}

// Deleting a digit while the answer is on its way drops that answer.
TEST_F(InviteNpiLookupTest, AnAnswerForANumberNoLongerInTheFieldIsDropped) {
    auto c = blank();
    auto flow = c->npiLookupFlow();
    npi->hold = true;
    c->onNpiChanged("1234567893");
    loop.advance(std::chrono::milliseconds(350));
    ASSERT_EQ(npi->held.size(), 1u);
    EXPECT_TRUE(flow->inFlight());
    c->onNpiChanged("123456789");
    EXPECT_FALSE(flow->inFlight());
    npi->held[0].setValue(foundRecord("1234567893", "DANA", std::nullopt, "REYES"));
    loop.runUntilIdle();
    EXPECT_FALSE(flow->lookupResult());
    EXPECT_FALSE(flow->identityFieldsLocked());
    EXPECT_EQ(c->text(Field::firstName), "");
}

// An answer after the page closed changes nothing.
TEST_F(InviteNpiLookupTest, AnAnswerAfterThePageClosedIsDropped) {
    auto c = blank();
    auto flow = c->npiLookupFlow();
    npi->hold = true;
    c->onNpiChanged("1234567893");
    loop.advance(std::chrono::milliseconds(350));
    ASSERT_EQ(npi->held.size(), 1u);
    shown = false;
    npi->held[0].setValue(foundRecord("1234567893", "DANA", std::nullopt, "REYES"));
    loop.runUntilIdle();
    EXPECT_EQ(c->text(Field::firstName), "");
}

// Registry answers that give no lock: nothing written, nothing locked.
TEST_F(InviteNpiLookupTest, FailuresUnavailableAndNotFoundLockNothing) {
    struct Case {
        const char* what;
        std::function<void(platform::Promise<std::optional<NpiLookupResult>>&)> answer;
        bool resultKept;
    };
    const std::vector<Case> cases = {
        {"a refusal", [](auto& p) { p.setException(NpiLookupException(500, std::string("down"))); }, false},
        {"no answer", [](auto& p) { p.setValue(std::nullopt); }, false},
        {"unavailable", [](auto& p) { p.setValue(NpiLookupResult{NpiLookupStatus::unavailable, std::nullopt}); }, false},
        {"not found", [](auto& p) { p.setValue(NpiLookupResult{NpiLookupStatus::notFound, std::nullopt}); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = blank();
        auto flow = c->npiLookupFlow();
        npi->hold = true;
        npi->held.clear();
        c->onNpiChanged("1234567893");
        loop.advance(std::chrono::milliseconds(350));
        ASSERT_EQ(npi->held.size(), 1u);
        k.answer(npi->held[0]);
        loop.runUntilIdle();
        EXPECT_FALSE(flow->inFlight());
        EXPECT_EQ(flow->lookupResult().has_value(), k.resultKept);
        EXPECT_FALSE(flow->identityFieldsLocked());
        EXPECT_EQ(c->text(Field::firstName), "");
        c->dispose();
    }
}

// Title-cased names from the record; a later record with only a last name
// takes back the first name it wrote, unless the person typed over it.
TEST_F(InviteNpiLookupTest, ALaterLockRetractsTheNamesItNoLongerHoldsUnlessTypedOver) {
    auto c = blank();
    auto flow = c->npiLookupFlow();
    npi->table["1234567893"] = foundRecord("1234567893", "MARY ANN", "LEE", "O'NEIL");
    npi->table["1987654328"] = foundRecord("1987654328", std::nullopt, std::nullopt, "McDonald");
    npi->table["1122334455"] = foundRecord("1122334455", "PRIYA", std::nullopt, "NATARAJAN");
    c->onNpiChanged("1234567893");
    loop.advance(std::chrono::milliseconds(350));
    settle(flow);
    EXPECT_EQ(c->text(Field::firstName), "Mary Ann Lee");
    EXPECT_EQ(c->text(Field::lastName), "O'Neil");
    c->onNpiChanged("1987654328");
    loop.advance(std::chrono::milliseconds(350));
    settle(flow);
    EXPECT_EQ(c->text(Field::firstName), "") << "the first name the earlier record wrote is taken back";
    EXPECT_EQ(c->text(Field::lastName), "McDonald");
    ASSERT_TRUE(flow->identityFieldsLocked());
    EXPECT_EQ(flow->identityLock().firstName, std::nullopt);

    c->onNpiChanged("1122334455");
    loop.advance(std::chrono::milliseconds(350));
    settle(flow);
    c->setText(Field::firstName, "Pri");
    npi->table["1234567893"] = foundRecord("1234567893", std::nullopt, std::nullopt, "REYES");
    c->onNpiChanged("1234567893");
    loop.advance(std::chrono::milliseconds(350));
    settle(flow);
    EXPECT_EQ(c->text(Field::firstName), "Pri") << "a name the person typed stays";
    EXPECT_EQ(c->text(Field::lastName), "Reyes");
}

// "Not me" empties the number, unlocks the names and keeps their text; a
// lookup still on its way is dropped.
TEST_F(InviteNpiLookupTest, NotMeEmptiesTheNumberAndKeepsTheNamesUnlocked) {
    auto c = loaded(demoInviteId("new-dentist"));
    auto flow = c->npiLookupFlow();
    settle(flow);
    ASSERT_TRUE(flow->identityFieldsLocked());
    flow->rejectNpiMatch();
    EXPECT_EQ(c->text(Field::npi), "");
    EXPECT_FALSE(flow->identityFieldsLocked());
    EXPECT_FALSE(flow->lookupResult());
    EXPECT_EQ(c->text(Field::firstName), "Rosa");
    EXPECT_EQ(c->text(Field::lastName), "Alvarez");

    npi->hold = true;
    c->onNpiChanged("1234567893");
    loop.advance(std::chrono::milliseconds(350));
    ASSERT_EQ(npi->held.size(), 1u);
    flow->rejectNpiMatch();
    npi->held[0].setValue(foundRecord("1234567893", "DANA", std::nullopt, "REYES"));
    loop.runUntilIdle();
    EXPECT_EQ(c->text(Field::firstName), "Rosa");
    EXPECT_FALSE(flow->lookupResult());
}

}  // namespace
}  // namespace quorvane

// The about-you flow's controller against the local backend in this process:
// seeding and derived roles, the steps with Continue, Skip and Back, joins
// that keep only the places that failed, the people step left out without
// suggestions, the newest NPI check winning, the conclusion with one
// tolerated failure, the setup lines and the phase they choose, re-engage
// mode, follows and discoverability, and the product events sent.
#include "tests/app/views/onboarding/about_you/about_you_devserver_fixture.h"

#include <deque>

#include "app/services/auth/session/app_wide_providers.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "app/views/onboarding/about_you/about_you_controller.h"
#include "app/views/onboarding/about_you/about_you_messages.h"
#include "app/views/onboarding/post_signup/post_signup_store.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
void PrintTo(const NpiFieldState& s, std::ostream* os) {
    *os << "{" << static_cast<int>(s.status) << ", " << s.message.value_or("(none)") << "}";
}
void PrintTo(AboutYouStep s, std::ostream* os) { *os << aboutYouStepToken(s); }
}  // namespace quorvane

namespace quorvane::about_you_test {
namespace {

// The real backend operations, with NPI attaches that wait for the test
// when it holds them.
class HeldNpiApi : public AboutYouApi {
public:
    std::shared_ptr<AboutYouApi> real;
    bool holdAttaches = false;
    std::deque<std::pair<std::string, platform::Promise<NpiAttachResult>>> held;

    platform::Future<std::vector<PlaceHit>> searchPlaces(std::string q) override { return real->searchPlaces(std::move(q)); }
    platform::Future<void> joinPlace(bool dentist, bool owner, PlaceHit place, std::string userId) override {
        return real->joinPlace(dentist, owner, std::move(place), std::move(userId));
    }
    platform::Future<NpiAttachResult> attachNpi(std::string npi) override {
        if (!holdAttaches) return real->attachNpi(std::move(npi));
        held.emplace_back(std::move(npi), platform::Promise<NpiAttachResult>());
        return held.back().second.future();
    }
    platform::Future<std::vector<AboutYouSuggestion>> suggestions(int limit) override { return real->suggestions(limit); }
};

class AboutYouControllerTest : public AboutYouDevserverTest {
protected:
    void SetUp() override {
        events.server().Post("/api/events", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"accepted":1})", "application/json");
        });
        events.start();
        AboutYouDevserverTest::SetUp();
    }
    void TearDown() override {
        controllerHold.close();
        for (auto& [npi, promise] : api->held) promise.setValue(NpiAttachResult{});
        AboutYouDevserverTest::TearDown();
    }
    std::vector<platform::ProviderOverride> extraOverrides() override {
        std::vector<platform::ProviderOverride> out;
        out.push_back(aboutYouApiProvider.overrideWith([this](platform::Ref ref) -> std::shared_ptr<AboutYouApi> {
            api->real = std::make_shared<AboutYouApiImpl>(ref.container());
            return api;
        }));
        out.push_back(productEventsClientProvider.overrideWith([this](platform::Ref) {
            ApiConfig eventsConfig;
            eventsConfig.apiBaseUrl = events.url();
            eventsRest = VexoInstance::create(session->hooks(), {}, eventsConfig);
            return std::make_shared<ProductEventsClient>(eventsRest->client(), [] { return ProductEventsSwitch::on; });
        }));
        if (npiServiceUnreachable)
            out.push_back(aboutYouNpiServiceProvider.overrideWith([](platform::Ref) -> std::shared_ptr<NPIValidationService> {
                throw std::runtime_error("no NPI service");
            }));
        return out;
    }
    // The controller of a page that is open, seeded with `member`.
    std::shared_ptr<AboutYouController> open(const std::optional<UserModel>& member) {
        controllerHold.close();
        loop.runUntilIdle();  // the last page's controller goes
        controllerHold = platform::listen(*container, aboutYouControllerProvider, [](auto*, auto&) {});
        auto c = platform::notifier(*container, aboutYouControllerProvider);
        c->seed(member);
        return c;
    }
    const AboutYouState& now() { return platform::notifier(*container, aboutYouControllerProvider)->state(); }
    // A new member of this backend: only an id.
    UserModel newcomer() {
        UserModel m;
        m.id = me;
        return m;
    }
    void run(platform::Future<void> f) { ASSERT_TRUE(settle(f)); }
    // The events sent so far, as "name" or "name:property".
    std::vector<std::string> sentEvents() {
        auto client = platform::read(*container, productEventsClientProvider);
        auto flushing = client->flush();
        EXPECT_TRUE(settle(flushing));
        std::vector<std::string> out;
        for (const auto& r : events.requests()) {
            if (r.path != "/api/events") continue;
            const Json batch = Json::parse(r.body);
            for (const Json& e : batch["events"]) {
                std::string line = e.value("name", "");
                if (e.contains("props"))
                    for (auto& [k, v] : e["props"].items()) line += ":" + (v.is_string() ? v.get<std::string>() : v.dump());
                out.push_back(line);
            }
        }
        return out;
    }
    Json profile() {
        httplib::Client client("127.0.0.1", server->port());
        auto r = client.Get(("/users/profile/" + me).c_str(), httplib::Headers{{"Authorization", "Bearer " + session->bearer.value_or("")}});
        return r ? Json::parse(r->body) : Json();
    }
    bool markerPending() { return PostSignupStore::aboutYouPending(*prefs); }
    void markPending() {
        auto marking = PostSignupStore::markAboutYouPending(*prefs, me);
        ASSERT_TRUE(settle(marking));
    }
    bool handled() { return platform::read(*container, aboutYouHandledThisSessionProvider); }

    testing_http::LoopbackServer events;
    std::shared_ptr<VexoInstance> eventsRest;
    std::shared_ptr<HeldNpiApi> api = std::make_shared<HeldNpiApi>();
    platform::ProviderSubscription controllerHold;
    bool npiServiceUnreachable = false;
};

UserModel memberFrom(const Json& json) { return UserModel{}.userFromJson(json); }

TEST_F(AboutYouControllerTest, SeedingTakesRolesOnFileOrDerivesThemFromThePosition) {
    struct Case {
        Json member;
        std::vector<ProfessionalRole> roles;
        bool inferred;
        std::vector<AboutYouStep> steps;
        std::optional<JobPosition> specialty;
    };
    using R = ProfessionalRole;
    using S = AboutYouStep;
    const std::vector<S> all{S::role, S::place, S::people, S::goals};
    const std::vector<S> noRole{S::place, S::people, S::goals};
    const Case cases[] = {
        {{{"id", "m1"}}, {}, false, all, std::nullopt},
        {{{"id", "m2"}, {"professionalRoles", {"faculty", "bogus", "practice_owner"}}}, {R::faculty, R::practiceOwner}, false,
         noRole, std::nullopt},
        {{{"id", "m3"}, {"position", "generalDentist"}}, {R::generalDentist}, true, noRole, std::nullopt},
        {{{"id", "m4"}, {"position", "endodontist"}}, {R::specialist}, true, noRole, JobPosition::endodontist},
        {{{"id", "m5"}, {"position", "dentalResident"}}, {R::resident}, true, noRole, std::nullopt},
        {{{"id", "m6"}, {"position", "dentalStudent"}}, {R::dentalStudent}, true, noRole, std::nullopt},
        {{{"id", "m7"}, {"position", "dentalStaff"}}, {}, false, all, std::nullopt},
        // The display specialty wins over the position.
        {{{"id", "m8"}, {"position", "generalDentist"}, {"displaySpecialty", "orthodontist"}}, {R::specialist}, true, noRole,
         JobPosition::orthodontist},
        // Roles on file are never replaced by derived ones.
        {{{"id", "m9"}, {"position", "endodontist"}, {"professionalRoles", {"hygienist"}}}, {R::hygienist}, false, noRole,
         JobPosition::endodontist},
    };
    for (const Case& c : cases) {
        auto controller = open(memberFrom(c.member));
        const AboutYouState& s = now();
        EXPECT_EQ(s.roles, c.roles) << c.member.dump();
        EXPECT_EQ(s.rolesInferred, c.inferred) << c.member.dump();
        EXPECT_EQ(s.steps, c.steps) << c.member.dump();
        EXPECT_EQ(s.step, c.steps.front()) << c.member.dump();
        EXPECT_EQ(s.specialty, c.specialty) << c.member.dump();
        EXPECT_EQ(s.userId, c.member.value("id", "")) << c.member.dump();
    }
}

TEST_F(AboutYouControllerTest, SeedingCopiesTheRestOnceAndBlankValuesStayNone) {
    auto controller = open(memberFrom(Json{{"id", "m1"},
                                           {"dentalSchoolId", "school-9"},
                                           {"graduationYear", 2027},
                                           {"residencyGraduationYear", 2030},
                                           {"state", "  OR "},
                                           {"goals", {"referrals", "nonsense", "staff_hr"}},
                                           {"networkDiscoverable", true},
                                           {"npi", " 1234567893 "}}));
    const AboutYouState s = now();
    EXPECT_EQ(s.schoolId, "school-9");
    EXPECT_FALSE(s.school);
    EXPECT_EQ(s.classYear, 2027);
    EXPECT_EQ(s.residencyYear, 2030);
    EXPECT_EQ(s.stateCode, "OR");
    EXPECT_EQ(s.goals, (std::vector<UserGoal>{UserGoal::referrals, UserGoal::staffHr}));
    EXPECT_TRUE(s.discoverable);
    EXPECT_TRUE(s.hasNpiOnFile);
    EXPECT_FALSE(s.asksNpi());
    controller->seed(memberFrom(Json{{"id", "other"}, {"state", "WA"}}));
    EXPECT_EQ(now().userId, "m1");
    auto blank = open(memberFrom(Json{{"id", "m2"}, {"state", "  "}, {"npi", " "}}));
    EXPECT_FALSE(now().stateCode);
    EXPECT_FALSE(now().hasNpiOnFile);
    open(std::nullopt);
    EXPECT_FALSE(now().userId);
}

TEST_F(AboutYouControllerTest, TheDerivedValuesFollowTheRolesAndGoals) {
    AboutYouState s;
    EXPECT_FALSE(s.asksNpi());
    EXPECT_FALSE(s.wantsPmsHandoff());
    EXPECT_EQ(s.handoffSourceToken(), "goal");
    for (ProfessionalRole role : {ProfessionalRole::generalDentist, ProfessionalRole::specialist, ProfessionalRole::resident}) {
        AboutYouState asked = s.copyWith({.roles = std::vector<ProfessionalRole>{role}});
        EXPECT_TRUE(asked.asksNpi()) << role;
        EXPECT_FALSE(asked.copyWith({.hasNpiOnFile = true}).asksNpi()) << role;
    }
    EXPECT_FALSE(s.copyWith({.roles = std::vector<ProfessionalRole>{ProfessionalRole::hygienist}}).asksNpi());
    AboutYouState owner = s.copyWith({.roles = std::vector<ProfessionalRole>{ProfessionalRole::officeManager}});
    EXPECT_TRUE(owner.wantsPmsHandoff());
    EXPECT_EQ(owner.handoffSourceToken(), "role");
    for (UserGoal goal : UserGoal::values()) {
        const bool practice = goal == UserGoal::practiceCompliance || goal == UserGoal::supplyCosts ||
                              goal == UserGoal::insurance || goal == UserGoal::staffHr;
        EXPECT_EQ(s.copyWith({.goals = std::vector<UserGoal>{goal}}).wantsPmsHandoff(), practice) << goal.token();
    }
    DentalSchoolModel school;
    school.id = "school-1";
    AboutYouState picked = s.copyWith({.school = school, .schoolId = std::string("school-1"), .specialty = JobPosition::endodontist});
    AboutYouState cleared = picked.copyWith({.clearSchool = true, .clearSpecialty = true});
    EXPECT_FALSE(cleared.school);
    EXPECT_FALSE(cleared.schoolId);
    EXPECT_FALSE(cleared.specialty);
    EXPECT_EQ(picked.copyWith({}).schoolId, "school-1");
}

TEST_F(AboutYouControllerTest, TheRoleStepSavesItsFieldsAndBackAndSkipMoveThroughTheSteps) {
    auto c = open(newcomer());
    c->toggleRole(ProfessionalRole::dentalStudent);
    c->toggleRole(ProfessionalRole::hygienist);
    c->toggleRole(ProfessionalRole::hygienist);
    DentalSchoolModel school;
    school.id = "school-umich";
    c->setSchool(school);
    c->setClassYear(2027);
    c->setSpecialty(JobPosition::endodontist);  // not a specialist: not sent
    EXPECT_EQ(AboutYouController::roleFields(now()).dump(),
              R"({"professionalRoles":["dental_student"],"dentalSchoolId":"school-umich","graduationYear":2027})");
    run(c->next());
    EXPECT_EQ(now().step, AboutYouStep::place);
    EXPECT_EQ(now().completed, std::set<AboutYouStep>{AboutYouStep::role});
    EXPECT_FALSE(now().busy);
    const Json saved = profile();
    EXPECT_EQ(saved["professionalRoles"], Json::array({"dental_student"}));
    EXPECT_EQ(saved["dentalSchoolId"], "school-umich");
    EXPECT_EQ(saved["graduationYear"], 2027);

    c->back();
    EXPECT_EQ(now().step, AboutYouStep::role);
    c->back();  // the first step: nothing
    EXPECT_EQ(now().step, AboutYouStep::role);
    run(c->skip());
    run(c->skip());
    EXPECT_EQ(now().step, AboutYouStep::people);
    EXPECT_EQ(now().skipped, (std::set<AboutYouStep>{AboutYouStep::role, AboutYouStep::place}));
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{"onboarding_step_completed:about_role",
                                                       "onboarding_step_skipped:about_role",
                                                       "onboarding_step_skipped:about_place"}));
    c->back();
    c->back();
    run(c->skip());  // skipped before: no second event
    EXPECT_EQ(sentEvents().size(), 3u);
}

TEST_F(AboutYouControllerTest, AFailedSaveKeepsTheStepUntilBackOrSkipClearsIt) {
    auto c = open(newcomer());
    c->toggleRole(ProfessionalRole::generalDentist);
    injectFault("PATCH", "/users/profile/:id", 500);
    run(c->next());
    EXPECT_EQ(now().step, AboutYouStep::role);
    EXPECT_TRUE(now().saveFailed);
    EXPECT_FALSE(now().busy);
    EXPECT_TRUE(now().completed.empty());
    run(c->skip());
    EXPECT_FALSE(now().saveFailed);
    EXPECT_EQ(now().step, AboutYouStep::place);
}

TEST_F(AboutYouControllerTest, JoinsThatFailKeepOnlyTheirPlacesForTheNextContinue) {
    auto c = open(memberRecord("dana-reyes"));
    ASSERT_EQ(now().step, AboutYouStep::place);
    const std::vector<PlaceHit> found = settled(platform::read(*container, aboutYouApiProvider)->searchPlaces("lakeside"));
    ASSERT_FALSE(found.empty());
    const PlaceHit practice = found.front();
    const PlaceHit missing{PlaceKind::practice, "no-such-practice", "Nowhere Dental", std::nullopt};
    const PlaceHit school{PlaceKind::school, "school-umich", "University of Michigan", std::nullopt};
    c->addPlace(practice);
    c->addPlace(practice);  // the same place once
    c->addPlace(missing);
    c->addPlace(school);
    EXPECT_EQ(now().places.size(), 3u);
    run(c->next());
    EXPECT_TRUE(now().saveFailed);
    EXPECT_EQ(now().step, AboutYouStep::place);
    EXPECT_EQ(now().places, std::vector<PlaceHit>{missing});
    c->removePlace(missing);
    run(c->next());
    EXPECT_FALSE(now().saveFailed);
    EXPECT_EQ(now().step, AboutYouStep::people);
}

TEST_F(AboutYouControllerTest, ThePlaceStepSavesTheStateAndTheFirstSchool) {
    auto c = open(newcomer());
    run(c->skip());
    c->setStateCode("  ");
    EXPECT_FALSE(now().stateCode);
    c->setStateCode(" OR ");
    c->addPlace(PlaceHit{PlaceKind::school, "school-umich", "University of Michigan", std::nullopt});
    c->addPlace(PlaceHit{PlaceKind::school, "school-ucsf", "UCSF", std::nullopt});
    run(c->next());
    EXPECT_EQ(now().step, AboutYouStep::people);
    const Json saved = profile();
    EXPECT_EQ(saved["state"], "OR");
    EXPECT_EQ(saved["dentalSchoolId"], "school-umich");
}

TEST_F(AboutYouControllerTest, WithoutSuggestionsThePeopleStepIsLeftOut) {
    devserver::DevServerOptions options = testing_repositories::devserverOptions();
    options.settings["about-you-suggestions"] = "404";
    startServer(std::move(options));
    auto c = open(memberRecord("dana-reyes"));
    run(c->skip());
    EXPECT_EQ(now().step, AboutYouStep::goals);
    EXPECT_EQ(now().steps, (std::vector<AboutYouStep>{AboutYouStep::place, AboutYouStep::goals}));
    EXPECT_EQ(now().stepIndex(), 1);
}

TEST_F(AboutYouControllerTest, WithSuggestionsThePeopleStepStays) {
    auto c = open(memberRecord("dana-reyes"));
    run(c->skip());
    EXPECT_EQ(now().step, AboutYouStep::people);
    EXPECT_EQ(now().steps.size(), 3u);
}

TEST_F(AboutYouControllerTest, TheNpiFieldReadsTheDigitsAsTyped) {
    struct Case {
        const char* typed;
        NpiFieldState state;
    };
    const Case cases[] = {
        {"123456789", {}},
        {"12345 6789", {}},
        {"123456789012", {NpiFieldStatus::problem, std::string("NPI must be exactly 10 digits")}},
        {"1234567890", {NpiFieldStatus::problem, std::string("That NPI doesn't look right. Check the digits.")}},
        {" NPI 12345-67893 ", {NpiFieldStatus::verified, std::string("Verified. DANA REYES, General Dentist.")}},
    };
    auto c = open(memberRecord("dana-reyes"));
    for (const Case& k : cases) {
        run(c->checkNpi(k.typed));
        EXPECT_EQ(now().npi, k.state) << k.typed;
    }
}

TEST_F(AboutYouControllerTest, EachAttachOutcomeHasItsLine) {
    api->holdAttaches = true;
    auto c = open(memberRecord("dana-reyes"));
    struct Case {
        NpiAttachResult attached;
        NpiFieldState state;
    };
    const Case cases[] = {
        {{NpiOutcome::verified, std::string("Endodontist")}, {NpiFieldStatus::verified, std::string("Verified. DANA REYES, Endodontist.")}},
        {{NpiOutcome::verified, std::nullopt}, {NpiFieldStatus::verified, std::string("Verified. DANA REYES, General Practice Dentistry.")}},
        {{NpiOutcome::nameMismatch, std::nullopt}, {NpiFieldStatus::nameMismatch, std::string(kAboutYouNpiNameMismatch)}},
        {{NpiOutcome::claimed, std::nullopt}, {NpiFieldStatus::problem, std::string(kAboutYouNpiClaimed)}},
        {{NpiOutcome::invalid, std::nullopt}, {NpiFieldStatus::problem, std::string(kAboutYouNpiInvalid)}},
        {{NpiOutcome::registryUnavailable, std::nullopt}, {NpiFieldStatus::problem, std::string(kAboutYouNpiUnverified)}},
        {{NpiOutcome::error, std::nullopt}, {NpiFieldStatus::problem, std::string(kAboutYouNpiUnverified)}},
    };
    for (const Case& k : cases) {
        auto checking = c->checkNpi("1234567893");
        ASSERT_TRUE(settleUntil([&] { return !api->held.empty(); }));
        EXPECT_EQ(now().npi.status, NpiFieldStatus::checking);
        api->held.front().second.setValue(k.attached);
        api->held.pop_front();
        run(std::move(checking));
        EXPECT_EQ(now().npi, k.state);
    }
}

TEST_F(AboutYouControllerTest, TheNewestNpiCheckWins) {
    api->holdAttaches = true;
    auto c = open(memberRecord("dana-reyes"));
    auto first = c->checkNpi("1234567893");
    ASSERT_TRUE(settleUntil([&] { return api->held.size() == 1; }));
    auto second = c->checkNpi("1987654328");
    ASSERT_TRUE(settleUntil([&] { return api->held.size() == 2; }));
    EXPECT_EQ(api->held[1].first, "1987654328");
    api->held[1].second.setValue({NpiOutcome::nameMismatch, std::nullopt});
    run(std::move(second));
    EXPECT_EQ(now().npi.status, NpiFieldStatus::nameMismatch);
    api->held[0].second.setValue({NpiOutcome::verified, std::nullopt});
    run(std::move(first));
    EXPECT_EQ(now().npi.status, NpiFieldStatus::nameMismatch);
    api->held.clear();
    // A check that is cut short by typing on is not attached at all.
    auto third = c->checkNpi("1234567893");
    run(c->checkNpi("12345"));
    EXPECT_EQ(now().npi, NpiFieldState{});
    run(std::move(third));
    EXPECT_TRUE(api->held.empty() || now().npi == NpiFieldState{});
}

class AboutYouUnreachableNpiTest : public AboutYouControllerTest {
protected:
    void SetUp() override {
        npiServiceUnreachable = true;
        AboutYouControllerTest::SetUp();
    }
};

TEST_F(AboutYouUnreachableNpiTest, ALookupThatReachesNoServiceShowsTheMembersSentence) {
    auto c = open(memberRecord("dana-reyes"));
    run(c->checkNpi("1234567893"));
    EXPECT_EQ(now().npi, (NpiFieldState{NpiFieldStatus::problem, std::string(kAboutYouNpiUnverified)}));
}

TEST_F(AboutYouControllerTest, SkippingEveryStepDismissesWithoutASetupScreen) {
    markPending();
    auto c = open(newcomer());
    for (int i = 0; i < 4 && now().phase == AboutYouPhase::steps; ++i) run(c->skip());
    EXPECT_EQ(now().phase, AboutYouPhase::exit);
    EXPECT_TRUE(AboutYouController::setupLines(now()).empty());
    const Json saved = profile();
    EXPECT_TRUE(saved["aboutYouDismissedAt"].is_string());
    EXPECT_FALSE(saved.contains("aboutYouCompletedAt"));
    EXPECT_TRUE(handled());
    EXPECT_TRUE(AboutYouAnsweredStore::answered(*prefs, me));
    EXPECT_FALSE(markerPending());
}

TEST_F(AboutYouControllerTest, OneConfirmedStateGivesOneLineAndNoSetupScreen) {
    auto c = open(newcomer());
    run(c->skip());
    c->setStateCode("OR");
    run(c->next());
    while (now().phase == AboutYouPhase::steps) run(c->skip());
    EXPECT_EQ(now().phase, AboutYouPhase::exit);
    EXPECT_EQ(AboutYouController::setupLines(now()), std::vector<std::string>{"Loading your state license and CE rules"});
    EXPECT_TRUE(profile()["aboutYouCompletedAt"].is_string());
}

TEST_F(AboutYouControllerTest, AStateAndAFollowedColleagueShowTheDoneScreen) {
    auto c = open(newcomer());
    run(c->skip());
    c->setStateCode("OR");
    run(c->next());
    ASSERT_EQ(now().step, AboutYouStep::people);
    const std::vector<AboutYouSuggestion> suggestions = settled(platform::read(*container, aboutYouApiProvider)->suggestions(12));
    ASSERT_GE(suggestions.size(), 2u);
    EXPECT_TRUE(settled(c->follow(suggestions[0])));
    EXPECT_FALSE(settled(c->follow(suggestions[0])));  // once
    EXPECT_EQ(settled(c->followAll({suggestions[0], suggestions[1]})), 1);
    EXPECT_TRUE(settled(c->makeFindable()));
    EXPECT_TRUE(now().discoverable);
    EXPECT_TRUE(profile()["networkDiscoverable"].get<bool>());
    run(c->next());
    c->toggleGoal(UserGoal::referrals);
    c->toggleGoal(UserGoal::mentorship);
    run(c->next());
    EXPECT_EQ(now().phase, AboutYouPhase::setup);
    EXPECT_EQ(AboutYouController::setupLines(now()),
              (std::vector<std::string>{"Loading your state license and CE rules", "Following 2 colleagues",
                                        "Putting your goals first on your home"}));
    EXPECT_EQ(profile()["goals"], Json::array({"referrals", "mentorship"}));
    c->finishSetup();
    EXPECT_EQ(now().phase, AboutYouPhase::exit);
    const std::vector<std::string> sent = sentEvents();
    const std::vector<std::string> expected{
        "onboarding_step_skipped:about_role",
        "onboarding_step_completed:about_place",
        "suggestion_followed:" + suggestions[0].reason + ":onboarding",
        "suggestion_followed:" + suggestions[1].reason + ":onboarding",
        "network_discoverable_enabled:onboarding",
        "onboarding_step_completed:about_people",
        "onboarding_step_completed:about_goals",
        "onboarding_step_completed:about_done",
    };
    EXPECT_EQ(sent, expected);
}

TEST_F(AboutYouControllerTest, DerivedRolesGoWithTheConclusionOnlyWhenSomethingWasAnswered) {
    auto c = open(memberFrom(Json{{"id", me}, {"position", "generalDentist"}}));
    ASSERT_TRUE(now().rolesInferred);
    run(c->skip());
    run(c->skip());
    c->toggleGoal(UserGoal::jobs);
    run(c->next());
    EXPECT_EQ(profile()["professionalRoles"], Json::array({"general_dentist"}));
    EXPECT_EQ(profile()["goals"], Json::array({"jobs"}));
}

TEST_F(AboutYouControllerTest, TheConclusionToleratesOneFailedSave) {
    markPending();
    auto c = open(memberRecord("dana-reyes"));
    run(c->skip());
    run(c->skip());
    c->toggleGoal(UserGoal::mentorship);
    injectFault("PATCH", "/users/profile/:id", 500);
    run(c->next());
    EXPECT_EQ(now().phase, AboutYouPhase::steps);
    EXPECT_EQ(now().step, AboutYouStep::goals);
    EXPECT_TRUE(now().saveFailed);
    EXPECT_TRUE(markerPending());
    EXPECT_FALSE(handled());
    run(c->next());
    EXPECT_NE(now().phase, AboutYouPhase::steps);
    EXPECT_TRUE(handled());
    EXPECT_TRUE(AboutYouAnsweredStore::answered(*prefs, me));
    EXPECT_FALSE(markerPending());
    EXPECT_FALSE(now().exitNotice);
}

TEST_F(AboutYouControllerTest, ASecondFailedSaveEndsTheFlowButKeepsItDue) {
    markPending();
    auto c = open(memberRecord("dana-reyes"));
    run(c->skip());
    run(c->skip());
    c->toggleGoal(UserGoal::mentorship);
    injectFault("PATCH", "/users/profile/:id", 500, 2);
    run(c->next());
    ASSERT_TRUE(now().saveFailed);
    run(c->next());
    EXPECT_EQ(now().phase, AboutYouPhase::exit);
    EXPECT_EQ(now().exitNotice, std::string(kAboutYouFinishLater));
    EXPECT_TRUE(handled());
    EXPECT_FALSE(AboutYouAnsweredStore::answered(*prefs, me));
    EXPECT_TRUE(markerPending());
}

TEST_F(AboutYouControllerTest, ReengageStartsWithAWelcomeAndMayBeDismissedWhole) {
    markPending();
    auto c = open(std::nullopt);
    c->beginReengage(memberFrom(Json{{"id", me}, {"dentalSchoolId", "school-umich"}, {"professionalRoles", {"faculty"}}}));
    EXPECT_TRUE(now().reengage);
    EXPECT_EQ(now().phase, AboutYouPhase::welcome);
    EXPECT_EQ(now().steps, (std::vector<AboutYouStep>{AboutYouStep::people, AboutYouStep::goals}));
    EXPECT_EQ(now().step, AboutYouStep::people);
    EXPECT_TRUE(handled());
    EXPECT_TRUE(ReengageStore::shown(*prefs, me));
    c->beginReengage(memberFrom(Json{{"id", me}}));  // once
    EXPECT_EQ(now().steps.size(), 2u);
    run(c->dismissReengage());
    EXPECT_EQ(now().phase, AboutYouPhase::exit);
    EXPECT_TRUE(profile()["aboutYouDismissedAt"].is_string());
    EXPECT_TRUE(AboutYouAnsweredStore::answered(*prefs, me));
    EXPECT_FALSE(markerPending());
    run(c->dismissReengage());  // over: nothing more
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{"reengage_shown", "reengage_skipped:welcome"}));
}

TEST_F(AboutYouControllerTest, AReengageRunThatSavesAlwaysShowsTheDoneScreen) {
    auto c = open(std::nullopt);
    c->beginReengage(memberFrom(Json{{"id", me}, {"dentalSchoolId", "school-umich"}, {"professionalRoles", {"faculty"}}}));
    c->startReengageSteps();
    EXPECT_EQ(now().phase, AboutYouPhase::steps);
    run(c->next());  // people: nothing to save
    run(c->next());  // goals, none chosen
    EXPECT_EQ(now().phase, AboutYouPhase::setup);
    EXPECT_EQ(AboutYouController::setupLines(now()), (std::vector<std::string>{"Saving what you do"}));
    const std::vector<std::string> sent = sentEvents();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "reengage_completed"), sent.end());
}

TEST_F(AboutYouControllerTest, TheSetupLinesFollowTheAnswers) {
    AboutYouState s;
    EXPECT_TRUE(AboutYouController::setupLines(s).empty());
    EXPECT_EQ(AboutYouController::setupLines(s.copyWith({.reengage = true})), std::vector<std::string>{"Setting up your home"});
    AboutYouState full = s.copyWith({.roles = std::vector<ProfessionalRole>{ProfessionalRole::hygienist},
                                     .stateCode = std::string("OR"),
                                     .places = std::vector<PlaceHit>{{PlaceKind::studyClub, "c", "Club", std::nullopt}},
                                     .followed = std::set<std::string>{"a"},
                                     .goals = std::vector<UserGoal>{UserGoal::jobs}});
    EXPECT_EQ(AboutYouController::setupLines(full),
              (std::vector<std::string>{"Saving what you do", "Loading your state license and CE rules",
                                        "Adding your practice, school or club", "Following 1 colleague",
                                        "Putting your goals first on your home"}));
    EXPECT_EQ(AboutYouController::setupLines(full.copyWith({.rolesInferred = true})).front(),
              "Loading your state license and CE rules");
}

TEST_F(AboutYouControllerTest, ANewVisitStartsAfreshButTheHandledFlagOutlivesTheSession) {
    auto c = open(newcomer());
    run(c->skip());
    c->beginReengage(newcomer());
    ASSERT_TRUE(handled());
    controllerHold.close();
    loop.runUntilIdle();
    open(std::nullopt);
    EXPECT_EQ(now().step, AboutYouStep::role);
    EXPECT_FALSE(now().reengage);
    EXPECT_TRUE(isAppWideProvider(aboutYouHandledThisSessionProvider.def()));
    EXPECT_FALSE(isAppWideProvider(aboutYouControllerProvider.def()));
}

}  // namespace
}  // namespace quorvane::about_you_test

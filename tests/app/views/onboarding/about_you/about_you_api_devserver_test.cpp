// The about-you backend operations against the local backend in this
// process: the place search over three sources (one failing source hides
// none of the others), joining a place, every NPI outcome, and the suggested
// colleagues with a backend that has none; the suggestion rows' reading.
#include "tests/app/views/onboarding/about_you/about_you_devserver_fixture.h"

#include <unordered_set>

#include "devserver/areas/onboarding/onboarding_api.h"
#include "platform/http/vexo_exception.h"

namespace quorvane::about_you_test {
namespace {

class AboutYouApiDevserverTest : public AboutYouDevserverTest {};

TEST_F(AboutYouApiDevserverTest, PlacesComePracticesFirstThenSchoolsThenStudyClubs) {
    const std::vector<PlaceHit> hits = settled(api()->searchPlaces("  lakeside "));
    ASSERT_FALSE(hits.empty());
    std::vector<PlaceKind> kinds;
    for (const PlaceHit& h : hits) kinds.push_back(h.kind);
    EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end(),
                               [](PlaceKind a, PlaceKind b) { return static_cast<int>(a) < static_cast<int>(b); }));
    EXPECT_EQ(hits.front().kind, PlaceKind::practice);
    EXPECT_EQ(hits.front().name, "Lakeside Dental");
    EXPECT_EQ(hits.front().detail, "Ann Arbor, MI");
    EXPECT_EQ(hits.back(), (PlaceHit{PlaceKind::studyClub, devserver::studyClubId("lakeside-study-club"), "", {}}));
    EXPECT_EQ(hits.back().name, "Lakeside Study Club");
    EXPECT_EQ(hits.back().detail, "Portland, OR");

    const std::vector<PlaceHit> schools = settled(api()->searchPlaces("michigan"));
    ASSERT_FALSE(schools.empty());
    bool school = false;
    for (const PlaceHit& h : schools)
        if (h.kind == PlaceKind::school && h.detail == "Ann Arbor, MI") school = true;
    EXPECT_TRUE(school) << ::testing::PrintToString(names(schools));
}

TEST_F(AboutYouApiDevserverTest, ABlankQuerySendsNothing) {
    const std::size_t before = requestsMade();
    EXPECT_TRUE(settled(api()->searchPlaces("   ")).empty());
    EXPECT_EQ(requestsMade(), before);
}

TEST_F(AboutYouApiDevserverTest, OneFailingSourceHidesNoneOfTheOthers) {
    injectFault("GET", "/organizations/by_type/study_club", 500, 20);
    const std::vector<PlaceHit> withoutClubs = settled(api()->searchPlaces("lakeside"));
    ASSERT_FALSE(withoutClubs.empty());
    for (const PlaceHit& h : withoutClubs) EXPECT_NE(h.kind, PlaceKind::studyClub);
    clearFaults();
    injectFault("POST", "/api/practices/search", 500, 20);
    const std::vector<PlaceHit> onlyClubs = settled(api()->searchPlaces("lakeside"));
    ASSERT_FALSE(onlyClubs.empty());
    for (const PlaceHit& h : onlyClubs) EXPECT_NE(h.kind, PlaceKind::practice);
}

TEST_F(AboutYouApiDevserverTest, APracticeIsJoinedAndASchoolIsRefused) {
    const std::vector<PlaceHit> hits = settled(api()->searchPlaces("lakeside"));
    ASSERT_FALSE(hits.empty());
    auto joined = api()->joinPlace(true, false, hits.front(), me);
    ASSERT_TRUE(settle(joined));
    EXPECT_FALSE(joined.hasError());

    auto school = api()->joinPlace(true, true, PlaceHit{PlaceKind::school, "school-1", "A school", {}}, me);
    ASSERT_TRUE(settle(school));
    ASSERT_TRUE(school.hasError());
    try {
        school.get();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "schools are saved on the profile");
    }
    auto unknown = api()->joinPlace(false, false, PlaceHit{PlaceKind::practice, "no-such-practice", "Nowhere", {}}, me);
    ASSERT_TRUE(settle(unknown));
    EXPECT_ANY_THROW(unknown.get());
}

TEST_F(AboutYouApiDevserverTest, EachNpiAnswerMapsToItsOutcome) {
    struct Case {
        const char* npi;
        NpiOutcome outcome;
        std::optional<std::string> label;
    };
    const Case cases[] = {
        {"1234567893", NpiOutcome::verified, std::string("General Dentist")},
        {"1122334455", NpiOutcome::nameMismatch, std::nullopt},
        {devserver::kNpiNotDental, NpiOutcome::notDental, std::nullopt},
        {devserver::kNpiRegistryUnavailable, NpiOutcome::registryUnavailable, std::nullopt},
        {devserver::kNpiRegistryRateLimited, NpiOutcome::rateLimited, std::nullopt},
    };
    for (const Case& c : cases) {
        NpiAttachResult r = settled(api()->attachNpi(c.npi));
        EXPECT_EQ(r.outcome, c.outcome) << c.npi;
        EXPECT_EQ(r.displaySpecialtyLabel, c.label) << c.npi;
    }
    // The fifth check within the minute was the last the burst allows.
    EXPECT_EQ(settled(api()->attachNpi("1999999992")).outcome, NpiOutcome::rateLimited);
}

TEST_F(AboutYouApiDevserverTest, StatusesGiveInvalidClaimedAndError) {
    EXPECT_EQ(settled(api()->attachNpi("1999999992")).outcome, NpiOutcome::notFound);
    EXPECT_EQ(settled(api()->attachNpi("1234567890")).outcome, NpiOutcome::invalid);
    ASSERT_EQ(settled(api()->attachNpi("1234567893")).outcome, NpiOutcome::verified);
    injectFault("POST", "/users/me/npi", 500);
    EXPECT_EQ(settled(api()->attachNpi("1234567893")).outcome, NpiOutcome::error);
    injectFault("POST", "/users/me/npi", 418);
    EXPECT_EQ(settled(api()->attachNpi("1234567893")).outcome, NpiOutcome::error);
    signInAs("marcus-chen");
    EXPECT_EQ(settled(api()->attachNpi("1234567893")).outcome, NpiOutcome::claimed);
}

TEST_F(AboutYouApiDevserverTest, SuggestionsAreReadAndTheProviderKeepsTwelve) {
    const std::vector<AboutYouSuggestion> rows = settled(api()->suggestions(12));
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.size(), 12u);
    for (const AboutYouSuggestion& s : rows) {
        EXPECT_NE(s.id, me);
        EXPECT_FALSE(s.name.empty());
        EXPECT_FALSE(s.reasonLabel.empty());
    }
    auto sub = platform::listen(*container, aboutYouSuggestionsProvider, [](auto*, auto&) {});
    const std::vector<AboutYouSuggestion> shared = settled(platform::readFuture(*container, aboutYouSuggestionsProvider));
    EXPECT_EQ(shared, rows);
}

TEST_F(AboutYouApiDevserverTest, ABackendWithoutSuggestionsIsUnavailableAndTheSharedListEmpty) {
    devserver::DevServerOptions options = testing_repositories::devserverOptions();
    options.settings["about-you-suggestions"] = "404";
    startServer(std::move(options));
    auto asked = api()->suggestions(12);
    ASSERT_TRUE(settle(asked));
    ASSERT_TRUE(asked.hasError());
    EXPECT_THROW(asked.get(), AboutYouSuggestionsUnavailable);
    auto sub = platform::listen(*container, aboutYouSuggestionsProvider, [](auto*, auto&) {});
    auto shared = platform::readFuture(*container, aboutYouSuggestionsProvider);
    ASSERT_TRUE(settle(shared));
    ASSERT_FALSE(shared.hasError());
    EXPECT_TRUE(shared.get().empty());
    // Another failure reads as no suggestions too.
    injectFault("GET", "/users/me/suggestions", 503, 20);
    auto failed = api()->suggestions(12);
    ASSERT_TRUE(settle(failed));
    EXPECT_THROW(failed.get(), platform::VexoException);
}

TEST(AboutYouSuggestionTryParse, ReadsTrimmedTextsAndDropsRowsWithoutAnId) {
    struct Case {
        Json row;
        std::optional<AboutYouSuggestion> read;
    };
    const Case cases[] = {
        {{{"id", " u1 "}, {"first_name", " Sam "}, {"last_name", " Okafor "}, {"credential", "DDS"},
          {"display_specialty", "endodontist"}, {"photo_url", "https://x/p.jpg"}, {"reason", "same_school"},
          {"reason_label", "Went to your school"}},
         AboutYouSuggestion{"u1", "Sam Okafor", std::string("DDS"), std::string("endodontist"),
                            std::string("https://x/p.jpg"), "same_school", "Went to your school"}},
        {{{"id", "u2"}, {"preferred_first_name", "Gigi"}, {"first_name", "Grace"}, {"credential", " "}},
         AboutYouSuggestion{"u2", "Gigi", std::nullopt, std::nullopt, std::nullopt, "", ""}},
        {{{"id", "u3"}, {"last_name", "Liu"}, {"reason", 4}},
         AboutYouSuggestion{"u3", "Liu", std::nullopt, std::nullopt, std::nullopt, "", ""}},
        {{{"id", "u4"}}, AboutYouSuggestion{"u4", "A colleague", std::nullopt, std::nullopt, std::nullopt, "", ""}},
        {{{"id", "  "}, {"first_name", "Blank"}}, std::nullopt},
        {{{"id", 9}}, std::nullopt},
        {Json("u5"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AboutYouSuggestion::tryParse(c.row), c.read) << c.row.dump();
}

TEST(PlaceHits, AreEqualByKindAndIdAndHashAlike) {
    const PlaceHit a{PlaceKind::practice, "p-1", "Lakeside", std::string("Ann Arbor, MI")};
    const PlaceHit renamed{PlaceKind::practice, "p-1", "Lakeside Dental", std::nullopt};
    const PlaceHit club{PlaceKind::studyClub, "p-1", "Lakeside", std::nullopt};
    EXPECT_EQ(a, renamed);
    EXPECT_EQ(std::hash<PlaceHit>{}(a), std::hash<PlaceHit>{}(renamed));
    EXPECT_NE(a, club);
    const std::unordered_set<PlaceHit> picked{a};
    EXPECT_EQ(picked.count(renamed), 1u);
    EXPECT_EQ(picked.count(club), 0u);

    struct Case {
        std::optional<std::string> city, state, line;
    };
    const Case lines[] = {
        {std::string(" Ann Arbor "), std::string(" MI "), std::string("Ann Arbor, MI")},
        {std::nullopt, std::string("MI"), std::string("MI")},
        {std::string("Ann Arbor"), std::string("  "), std::string("Ann Arbor")},
        {std::nullopt, std::nullopt, std::nullopt},
        {std::string(""), std::string(" "), std::nullopt},
    };
    for (const Case& c : lines) EXPECT_EQ(placeCityState(c.city, c.state), c.line);
}

TEST(NpiOutcomes, FromServerMapsTheKnownTextsAndEverythingElseToError) {
    EXPECT_EQ(npiOutcomeFromServer("verified"), NpiOutcome::verified);
    EXPECT_EQ(npiOutcomeFromServer("name_mismatch"), NpiOutcome::nameMismatch);
    EXPECT_EQ(npiOutcomeFromServer("not_found"), NpiOutcome::notFound);
    EXPECT_EQ(npiOutcomeFromServer("not_dental"), NpiOutcome::notDental);
    EXPECT_EQ(npiOutcomeFromServer("registry_unavailable"), NpiOutcome::registryUnavailable);
    EXPECT_EQ(npiOutcomeFromServer("rate_limited"), NpiOutcome::rateLimited);
    EXPECT_EQ(npiOutcomeFromServer("claimed"), NpiOutcome::error);
    EXPECT_EQ(npiOutcomeFromServer("Verified"), NpiOutcome::error);
    EXPECT_EQ(npiOutcomeFromServer(std::nullopt), NpiOutcome::error);
}

}  // namespace
}  // namespace quorvane::about_you_test

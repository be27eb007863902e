// The administrators' space directory: each record's defaults and refused
// kinds, the dental-school test, the search, filters and sort over the
// loaded list, and the source against a loopback server (answers of every
// shape, refusals, no server) and against the local backend.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/views/admin/providers/admin_spaces_list_provider.h"
#include "app/views/admin/spaces/space_directory_filter.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using namespace platform;
using Json = nlohmann::ordered_json;

namespace {

AdminSpaceModel decoded(const Json& json) { return AdminSpaceModel::fromJson(json); }

TEST(AdminSpaceModelTest, AnIdAloneTakesEveryDefault) {
    const AdminSpaceModel s = decoded(Json{{"id", "s1"}});
    EXPECT_EQ(s.id, "s1");
    EXPECT_EQ(s.name, "(unnamed)");
    EXPECT_FALSE(s.isPrivate);
    EXPECT_EQ(s.memberCount, 0);
    EXPECT_FALSE(s.createdAt) << "a space without a time is of unknown age, not made now";
    EXPECT_FALSE(s.archivedAt);
    EXPECT_FALSE(s.type || s.templateId || s.ownerEmail || s.ownerName || s.ownerOrganizationId);

    const AdminSpaceModel nulls = decoded(Json{{"id", "s2"}, {"is_private", nullptr}, {"member_count", nullptr},
                                               {"space_name", nullptr}, {"created_at", "not a time"},
                                               {"archived_at", "yesterday"}});
    EXPECT_FALSE(nulls.isPrivate);
    EXPECT_EQ(nulls.memberCount, 0);
    EXPECT_EQ(nulls.name, "(unnamed)");
    EXPECT_FALSE(nulls.createdAt);
    EXPECT_FALSE(nulls.archivedAt) << "an archive time that does not parse is not archived";

    const AdminSpaceModel full = decoded(Json{{"id", "s3"},
                                              {"space_name", "Perio Club"},
                                              {"type", "dentalSchool"},
                                              {"template_id", "study_club"},
                                              {"is_private", true},
                                              {"owner_organization_id", "o1"},
                                              {"owner_email", "a@b.test"},
                                              {"owner_name", "Ann"},
                                              {"owner_user_id", "u1"},
                                              {"owner_type", "user"},
                                              {"member_count", 12},
                                              {"created_at", "2026-03-04T05:06:07Z"},
                                              {"archived_at", "2026-05-01T00:00:00"}});
    EXPECT_EQ(full.name, "Perio Club");
    EXPECT_EQ(full.memberCount, 12);
    ASSERT_TRUE(full.createdAt);
    EXPECT_TRUE(full.createdAt->isUtc());
    ASSERT_TRUE(full.archivedAt);
    EXPECT_FALSE(full.archivedAt->isUtc()) << "a time without a zone is local";
}

TEST(AdminSpaceModelTest, AValueOfTheWrongKindFailsTheRecord) {
    const Json cases[] = {
        Json{{"space_name", "no id"}},
        Json{{"id", 7}},
        Json{{"id", "s"}, {"space_name", 3}},
        Json{{"id", "s"}, {"is_private", "true"}},
        Json{{"id", "s"}, {"member_count", "12"}},
        Json{{"id", "s"}, {"owner_user_id", 5}},
        Json{{"id", "s"}, {"owner_type", false}},
        Json{{"id", "s"}, {"template_id", Json::array()}},
        Json::array(),
    };
    for (const Json& c : cases) EXPECT_ANY_THROW(decoded(c)) << c.dump();
}

TEST(AdminSpaceModelTest, TheDentalSchoolTestReadsTheTemplateFirst) {
    struct Case {
        std::optional<std::string> templateId, type;
        bool school;
    };
    const Case cases[] = {
        {"dental_school", "public", true},
        {"dental_school", std::nullopt, true},
        {"dso", "dentalSchool", false},
        {std::nullopt, "dentalSchool", true},
        {std::nullopt, "dental_school", false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        AdminSpaceModel s;
        s.templateId = c.templateId;
        s.type = c.type;
        EXPECT_EQ(s.isDentalSchool(), c.school) << c.templateId.value_or("-") << " " << c.type.value_or("-");
    }
}

TEST(AdminSpaceDirectoryDecodeTest, TheListComesUnderDataAndAnyOtherShapeIsEmpty) {
    EXPECT_TRUE(decodeAdminSpaces("").empty());
    EXPECT_TRUE(decodeAdminSpaces("{}").empty());
    EXPECT_TRUE(decodeAdminSpaces(R"({"data": []})").empty());
    EXPECT_TRUE(decodeAdminSpaces(R"({"data": {"id": "s"}})").empty());
    EXPECT_TRUE(decodeAdminSpaces(R"([{"id": "s"}])").empty());
    const auto two = decodeAdminSpaces(R"({"data": [{"id": "b"}, {"id": "a"}]})");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].id, "b") << "the answer's order";
    EXPECT_ANY_THROW(decodeAdminSpaces(R"({"data": [{"id": "a"}, {"id": "b", "member_count": "3"}]})"))
        << "one bad record fails the whole load";
    EXPECT_ANY_THROW(decodeAdminSpaces(R"({"data": [{"id": "a"}, 5]})"));
}

TEST(AdminSpaceDirectoryDecodeTest, TheFailureNamesTheStatusAndTheServersWord) {
    EXPECT_EQ(adminSpacesLoadFailure(403, R"({"error": "forbidden", "message": "No."})"),
              "Failed to load admin spaces (HTTP 403): forbidden");
    EXPECT_EQ(adminSpacesLoadFailure(0, ""), "Failed to load admin spaces (HTTP 0)");
    EXPECT_EQ(adminSpacesLoadFailure(500, "<html>"), "Failed to load admin spaces (HTTP 500)");
    EXPECT_EQ(adminSpacesLoadFailure(502, R"({"error": 12})"), "Failed to load admin spaces (HTTP 502)");
}

// --- the search, filters and sort ---------------------------------------

AdminSpaceModel space(std::string id, std::string name, std::optional<std::string> templateId = std::nullopt,
                      bool isPrivate = false, std::int64_t members = 0, std::optional<std::string> email = std::nullopt,
                      std::optional<std::int64_t> createdSeconds = std::nullopt) {
    AdminSpaceModel s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.templateId = std::move(templateId);
    s.isPrivate = isPrivate;
    s.memberCount = members;
    s.ownerEmail = std::move(email);
    s.ownerName = "Zed Query";
    if (createdSeconds) s.createdAt = DateTime::fromMicrosecondsSinceEpoch(*createdSeconds * 1000000, true);
    return s;
}

std::vector<std::string> idsOf(const std::vector<const AdminSpaceModel*>& shown) {
    std::vector<std::string> out;
    for (const auto* s : shown) out.push_back(s->id);
    return out;
}

const std::vector<AdminSpaceModel>& directory() {
    static const std::vector<AdminSpaceModel> spaces{
        space("school", "Zenith Dental School", "dental_school", false, 300, "dean@zenith.test", 300),
        space("club", "apex study club", "study_club", true, 12, "ANN@Clubs.test", 100),
        space("bare", "Bare space", std::nullopt, false, 40, std::nullopt, std::nullopt),
        space("dso", "Ärzte DSO", "dso", true, 90, "ops@dso.test", 200),
    };
    return spaces;
}

TEST(SpaceDirectoryFilterTest, SearchFiltersAndSortTogether) {
    struct Case {
        const char* why;
        SpaceDirectoryFilters filters;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"names by code units: upper-case initials first", {}, {"bare", "school", "club", "dso"}},
        {"descending names", {.ascending = false}, {"dso", "club", "school", "bare"}},
        {"a query in capitals finds a name in any case", {.query = "APEX"}, {"club"}},
        {"and an owner address in any case", {.query = "ann@clubs"}, {"club"}},
        {"the owner's name is not searched", {.query = "zed query"}, {}},
        {"the query is not trimmed", {.query = " apex"}, {}},
        {"a non-ASCII query", {.query = "ärzte"}, {"dso"}},
        {"a template hides spaces without one", {.templateId = std::string("dso")}, {"dso"}},
        {"private only", {.isPrivate = true}, {"club", "dso"}},
        {"open only", {.isPrivate = false}, {"bare", "school"}},
        {"members, largest first", {.sortKey = "member_count", .ascending = false}, {"school", "dso", "bare", "club"}},
        {"by date, unknown age last", {.sortKey = "created_at"}, {"club", "dso", "school", "bare"}},
        {"by date descending, unknown age still last",
         {.sortKey = "created_at", .ascending = false},
         {"school", "dso", "club", "bare"}},
        {"an unknown key sorts by name", {.sortKey = "colour"}, {"bare", "school", "club", "dso"}},
    };
    for (const Case& c : cases) EXPECT_EQ(idsOf(filterAndSort(directory(), c.filters)), c.shown) << c.why;
}

// --- the source ---------------------------------------------------------

// A container whose API client points at `baseUrl`, without retries' waits.
struct DirectoryHarness {
    explicit DirectoryHarness(const std::string& baseUrl) {
        config.apiBaseUrl = baseUrl;
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        c = std::make_unique<ProviderContainer>(std::move(o));
    }
    AsyncValue<std::vector<AdminSpaceModel>> load() {
        auto keep = listen(*c, adminSpacesListProvider, [](const auto*, const auto&) {});
        for (int i = 0; i < 10 && read(*c, adminSpacesListProvider).isLoading(); ++i) {
            loop.runUntilIdle();
            loop.advance(std::chrono::seconds(2));
        }
        return read(*c, adminSpacesListProvider);
    }
    TestEventLoop loop;
    ApiConfig config;
    testing_api::FakeSession session;
    std::unique_ptr<ProviderContainer> c;
};

std::string errorText(const AsyncValue<std::vector<AdminSpaceModel>>& v) {
    try {
        std::rethrow_exception(v.error());
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(AdminSpacesListProviderTest, LoadsTheWholeDirectoryAndWordsEachFailure) {
    testing_http::LoopbackServer server;
    std::string answer = R"({"data": [{"id": "s1", "space_name": "One"}, {"id": "s2"}]})";
    int status = 200;
    server.server().Get("/admin/spaces", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(answer, "application/json");
    });
    server.start();
    {
        DirectoryHarness h(server.url());
        auto v = h.load();
        ASSERT_TRUE(v.hasValue()) << (v.hasError() ? errorText(v) : "loading");
        ASSERT_EQ(v.valueOrNull()->size(), 2u);
        EXPECT_EQ((*v.valueOrNull())[0].name, "One");
        EXPECT_EQ(server.last().method, "GET");
        EXPECT_TRUE(server.last().params.empty()) << "no paging, no query";
    }
    answer = "";
    {
        DirectoryHarness h(server.url());
        auto v = h.load();
        ASSERT_TRUE(v.hasValue());
        EXPECT_TRUE(v.valueOrNull()->empty()) << "an empty answer is an empty directory";
    }
    status = 403;
    answer = R"({"error": "forbidden", "message": "Only administrators."})";
    {
        DirectoryHarness h(server.url());
        auto v = h.load();
        ASSERT_TRUE(v.hasError());
        EXPECT_EQ(errorText(v), "Failed to load admin spaces (HTTP 403): forbidden");
    }
    status = 200;
    answer = R"({"data": [{"id": "s1", "is_private": "yes"}]})";
    {
        DirectoryHarness h(server.url());
        auto v = h.load();
        EXPECT_TRUE(v.hasError()) << "a bad record fails the load";
    }
    const std::string gone = server.url();
    server.stop();
    {
        DirectoryHarness h(gone);
        auto v = h.load();
        ASSERT_TRUE(v.hasError());
        EXPECT_EQ(errorText(v), "Failed to load admin spaces (HTTP 0)");
    }
}

TEST(AdminSpacesListProviderTest, AnAdministratorReadsTheLocalBackendsDirectory) {
    devserver::DevServerOptions options;
    options.port = 0;
    options.demoEmail = "demo@quorvane.test";
    options.demoPassword = "test-demo-password";
    options.signingKey = "a signing key for tests, 32+ bytes long";
    options.passwordHashIterations = 1000;
    options.settings["admin-spaces-extra"] = "40";
    devserver::DevServer server(options);
    server.start();
    DirectoryHarness h(server.baseUrl());
    auto sso = VexoInstance::create(h.session.hooks(), h.config.ssoBaseUrl(), h.config);
    auto f = sso->client()->post("/public/auth/v2", RequestData::json(Json{{"email", "alex.morgan@quorvane.test"},
                                                                           {"password", "test-demo-password"}}));
    h.loop.runUntilIdle();
    h.session.bearer = f.get().data.json()->value("access_token", "");
    ASSERT_FALSE(h.session.bearer->empty());
    auto v = h.load();
    ASSERT_TRUE(v.hasValue()) << (v.hasError() ? errorText(v) : "loading");
    const auto& spaces = *v.valueOrNull();
    ASSERT_GT(spaces.size(), 40u);
    bool school = false;
    for (const auto& s : spaces) school = school || s.isDentalSchool();
    EXPECT_TRUE(school);
    EXPECT_EQ(filterAndSort(spaces, {.query = "Generated space 40"}).size(), 1u);
}

}  // namespace

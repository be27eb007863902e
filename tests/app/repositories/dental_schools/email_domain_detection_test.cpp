// School detection from e-mail addresses: the domain rules and the choice
// among the directory's answers against a recording directory, the request
// the repository sends on a loopback server, and the whole road against the
// local backend's school directory with the domain file the bundle ships.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/repositories/dental_schools/dental_school_repository.h"
#include "app/repositories/dental_schools/email_domain_detection_service.h"
#include "app/utils/unicode_text.h"
#include "devserver/areas/dental_schools/dental_schools_api.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using Json = nlohmann::ordered_json;

namespace {

const std::string kShippedDomains = std::string(QUORVANE_SOURCE_DATA_DIR) + "/dental_school_domains.json";

DentalSchoolModel school(std::string id, std::string name) {
    DentalSchoolModel m;
    m.id = std::move(id);
    m.name = std::move(name);
    return m;
}

// A directory that answers what the test gives it and records each search.
class RecordingDirectory : public DentalSchoolRepository {
public:
    platform::Future<std::vector<DentalSchoolModel>> searchDentalSchools(int limit, std::string search) override {
        searches.emplace_back(limit, search);
        if (fails) return platform::makeFailedFuture<std::vector<DentalSchoolModel>>(std::runtime_error("directory down"));
        auto it = answers.find(search);
        return platform::makeReadyFuture(it == answers.end() ? std::vector<DentalSchoolModel>{} : it->second);
    }
    std::map<std::string, std::vector<DentalSchoolModel>> answers;
    std::vector<std::pair<int, std::string>> searches;
    bool fails = false;
};

std::shared_ptr<const DentalSchoolDomainTable> table(const Json& json) {
    return std::make_shared<const DentalSchoolDomainTable>(DentalSchoolDomainTable::fromJson(json));
}

const Json kTable = Json::parse(R"({
  "domains": [
    {"domain": "umich.edu", "school": "University of Michigan School of Dentistry"},
    {"domain": "hsdm.harvard.edu", "school": "Harvard School of Dental Medicine"},
    {"domain": "Harvard.EDU", "school": "Harvard School of Dental Medicine"},
    {"domain": "highpoint.edu", "school": "High Point University Workman School of Dental Medicine"}
  ],
  "aliases": [{"domain": "highpoint.edu", "search": "High Point"}]
})");

class DetectionTest : public ::testing::Test {
protected:
    std::optional<DentalSchoolModel> detect(const std::string& email) {
        auto f = service.detectDentalSchoolFromEmail(email);
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        EXPECT_FALSE(f.hasError());
        return f.get();
    }
    platform::TestEventLoop loop;
    std::shared_ptr<RecordingDirectory> directory = std::make_shared<RecordingDirectory>();
    EmailDomainDetectionService service{directory, table(kTable)};
};

}  // namespace

TEST_F(DetectionTest, OnlyAWellFormedAddressAtAListedDomainIsLookedUp) {
    directory->answers["University of Michigan School of Dentistry"] = {
        school("um", "University of Michigan School of Dentistry")};
    directory->answers["Harvard School of Dental Medicine"] = {school("hv", "Harvard School of Dental Medicine")};
    struct Case {
        const char* email;
        const char* searched;  // nullptr: no request
        const char* found;     // nullptr: none
    };
    const Case cases[] = {
        {"", nullptr, nullptr},
        {"student.umich.edu", nullptr, nullptr},         // no "@"
        {"a@b@umich.edu", nullptr, nullptr},             // two "@"
        {"student@", nullptr, nullptr},                  // nothing after it
        {"student@   ", nullptr, nullptr},
        {"student@gmail.com", nullptr, nullptr},         // not a school domain
        {"student@mail.umich.edu", nullptr, nullptr},    // an unlisted subdomain
        {"student@umich.edu.evil.test", nullptr, nullptr},
        {"student@umich.edu", "University of Michigan School of Dentistry", "um"},
        {"  Student@UMich.EDU \t", "University of Michigan School of Dentistry", "um"},
        {"dds@hsdm.harvard.edu", "Harvard School of Dental Medicine", "hv"},  // a listed subdomain
        {"dds@harvard.edu", "Harvard School of Dental Medicine", "hv"},       // listed in upper case
    };
    for (const Case& c : cases) {
        directory->searches.clear();
        const auto found = detect(c.email);
        if (c.searched == nullptr) {
            EXPECT_TRUE(directory->searches.empty()) << c.email;
        } else {
            ASSERT_EQ(directory->searches.size(), 1u) << c.email;
            EXPECT_EQ(directory->searches[0], std::make_pair(10, std::string(c.searched))) << c.email;
        }
        EXPECT_EQ(found ? found->id : "none", c.found ? c.found : "none") << c.email;
    }
}

TEST(ExtractDomainTest, TrimsLowerCasesAndWantsExactlyOneAt) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"", std::nullopt},
        {"nobody", std::nullopt},
        {"@", std::nullopt},
        {"a@", std::nullopt},
        {"a@@b.edu", std::nullopt},
        {"@umich.edu", "umich.edu"},
        {" Ann@Dental.UMICH.edu ", "dental.umich.edu"},
        {"ÅSA@UNIVERSITÄT.EDU", "universität.edu"},
    };
    for (const auto& [email, domain] : cases) EXPECT_EQ(EmailDomainDetectionService::_extractDomain(email), domain) << email;
}

TEST_F(DetectionTest, AnExactNameInAnotherCaseWinsOverEveryPartialMatch) {
    directory->answers["Harvard School of Dental Medicine"] = {
        school("kw", "Harvard Dental Center"),  // keyword and "dental"
        school("any", "Some Dental School"),
        school("ex", "HARVARD SCHOOL OF DENTAL MEDICINE"),
    };
    EXPECT_EQ(detect("a@harvard.edu")->id, "ex");
}

TEST(BestMatchTest, KeywordsInTheirOrderThenAnyDentalSchoolThenNone) {
    auto pick = [](std::vector<DentalSchoolModel> results, const std::string& name) {
        auto m = EmailDomainDetectionService::bestMatch(results, name);
        return m ? m->id : std::string("none");
    };
    // "ucsf" in the name stands for "california".
    EXPECT_EQ(pick({school("a", "Ohio Dental College"), school("b", "University of California Dental School")},
                   "UCSF School of Dentistry"),
              "b");
    // The keyword must come with "dental" in the same name.
    EXPECT_EQ(pick({school("a", "University of Michigan Hospital"), school("b", "Midwest Dental Institute")},
                   "University of Michigan School of Dentistry"),
              "b");
    // "harvard" is tried before "boston", whatever the results' order.
    EXPECT_EQ(pick({school("a", "Boston Dental"), school("b", "Harvard Dental")}, "Harvard Boston Dental School"), "b");
    // No keyword in the name: the first dental school.
    EXPECT_EQ(pick({school("a", "Clinic"), school("b", "Dental Arts College")}, "Unknown College"), "b");
    // Names without "dental" give none even when a keyword matches.
    EXPECT_EQ(pick({school("a", "University of Michigan"), school("b", "Michigan School of Dentistry")},
                   "University of Michigan School of Dentistry"),
              "none");
    EXPECT_EQ(pick({}, "Harvard School of Dental Medicine"), "none");
}

TEST_F(DetectionTest, TheAliasedDomainIsSearchedWithItsShortText) {
    directory->answers["High Point"] = {school("hp", "High Point University Workman School of Dental Medicine")};
    EXPECT_EQ(detect("new.student@HighPoint.edu")->id, "hp");
    ASSERT_EQ(directory->searches.size(), 1u);
    EXPECT_EQ(directory->searches[0].second, "High Point");
}

TEST_F(DetectionTest, AFailingDirectoryGivesNone) {
    directory->fails = true;
    EXPECT_FALSE(detect("student@umich.edu"));
    EXPECT_EQ(directory->searches.size(), 1u);
}

TEST_F(DetectionTest, TheTableAnswersItsDomainsInOrderAndTheirNames) {
    EXPECT_EQ(service.getSupportedDomains(),
              (std::vector<std::string>{"umich.edu", "hsdm.harvard.edu", "harvard.edu", "highpoint.edu"}));
    EXPECT_EQ(service.getSchoolNameForDomain("HSDM.Harvard.edu"), "Harvard School of Dental Medicine");
    EXPECT_EQ(service.getSchoolNameForDomain("gmail.com"), std::nullopt);
}

TEST(DomainTableTest, SkipsBrokenEntriesAndKeepsTheFirstOfARepeatedDomain) {
    auto t = DentalSchoolDomainTable::fromJson(Json::parse(R"({
      "domains": [{"domain": "a.edu", "school": "A Dental"}, {"domain": "a.edu", "school": "Other"},
                  {"domain": 5, "school": "B"}, {"school": "C"}, {"domain": "d.edu", "school": "  "}, "e.edu",
                  {"domain": "f.edu", "school": "F Dental"}],
      "aliases": [{"domain": "A.edu", "search": "A"}, {"domain": "g.edu"}]
    })"));
    ASSERT_EQ(t.domains.size(), 2u);
    EXPECT_EQ(t.schoolFor("a.edu"), "A Dental");
    EXPECT_EQ(t.schoolFor("f.edu"), "F Dental");
    EXPECT_EQ(t.aliases, (std::map<std::string, std::string>{{"a.edu", "A"}}));
    EXPECT_TRUE(DentalSchoolDomainTable::fromJson(Json::array()).domains.empty());
    EXPECT_TRUE(DentalSchoolDomainTable::load("/nonexistent/dental_school_domains.json").domains.empty());
}

TEST(DomainTableTest, TheShippedFileListsLowerCaseDomainsWithAnAliasThatIsListed) {
    auto t = DentalSchoolDomainTable::load(kShippedDomains);
    ASSERT_FALSE(t.domains.empty());
    for (const auto& [domain, name] : t.domains) {
        EXPECT_EQ(domain, text::toLower(domain));
        EXPECT_NE(domain.find('.'), std::string::npos) << domain;
    }
    ASSERT_EQ(t.aliases.size(), 1u);
    EXPECT_TRUE(t.schoolFor(t.aliases.begin()->first)) << t.aliases.begin()->first;
    EXPECT_EQ(t.aliases.begin()->second, "High Point");
}

// The repository's request, on a loopback server: the cache header without
// "If-None-Match" (a 304 without a body would fail every picker), and an
// unreadable record skipped while the others are listed.
TEST(DentalSchoolRepositoryTest, SearchesWithTheCacheHeaderAndSkipsUnreadableRecords) {
    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    server.server().Get("/public/dental-schools", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"data": [{"id": "s1", "name": "A Dental", "city": "Town", "state": "ST",
                                       "created_at": "2024-01-01T00:00:00Z", "updated_at": "2024-01-01T00:00:00Z"},
                                      "junk", {"id": "s2", "name": 7},
                                      {"id": "s3", "name": "C Dental", "city": "", "state": "",
                                       "created_at": "2024-01-01T00:00:00Z", "updated_at": "2024-01-01T00:00:00Z"}],
                             "total": 4})",
                        "application/json");
    });
    server.start();
    testing_api::FakeSession session;
    ApiConfig config;
    config.apiBaseUrl = server.url();
    PollEtagInterceptor::instance()->clear();
    auto api = VexoInstance::create(session.hooks(), std::nullopt, config);
    DentalSchoolRepositoryImpl repository(api);

    auto f = repository.searchDentalSchools(10, "High Point");
    loop.runUntilIdle();
    ASSERT_FALSE(f.hasError());
    const auto schools = f.get();
    ASSERT_EQ(schools.size(), 2u);
    EXPECT_EQ(schools[0].locationText(), "Town, ST");
    EXPECT_EQ(schools[1].id, "s3");
    EXPECT_EQ(schools[1].locationString(), "Location not available");
    const auto seen = server.last();
    EXPECT_EQ(seen.params, (httplib::Params{{"search", "High Point"}, {"limit", "10"}, {"offset", "0"}}));
    EXPECT_EQ(seen.header("Cache-Control"), "max-age=600");
    EXPECT_FALSE(seen.hasHeader("If-None-Match"));

    // No search text: "limit" and "offset" and no "search" key.
    auto all = repository.searchDentalSchools(3, "");
    loop.runUntilIdle();
    EXPECT_EQ(server.last().params, (httplib::Params{{"limit", "3"}, {"offset", "0"}}));
}

TEST(DentalSchoolRepositoryTest, AFailedSearchIsRaised) {
    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    server.server().Get("/public/dental-schools", [](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        res.set_content(R"({"error": "down"})", "application/json");
    });
    server.start();
    testing_api::FakeSession session;
    ApiConfig config;
    config.apiBaseUrl = server.url();
    auto api = VexoInstance::create(session.hooks(), std::nullopt, config);
    auto f = DentalSchoolRepositoryImpl(api).searchDentalSchools(10, "x");
    // Through the client's retries of a failed read.
    for (int i = 0; i < 10 && !f.isReady(); ++i) {
        loop.advance(std::chrono::seconds(1));
        loop.runUntilIdle();
    }
    EXPECT_TRUE(f.hasError());
}

namespace {

// The shipped domain file against the local backend's school directory.
class DetectionDevserverTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::DevServerOptions options;
        options.port = 0;
        options.demoEmail = "demo@quorvane.test";
        options.demoPassword = "test-demo-password";
        options.signingKey = "a signing key for tests, 32+ bytes long";
        options.passwordHashIterations = 1000;
        server = std::make_unique<devserver::DevServer>(options);
        server->start();
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server->port());
        PollEtagInterceptor::instance()->clear();
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        service = std::make_unique<EmailDomainDetectionService>(
            std::make_shared<DentalSchoolRepositoryImpl>(api),
            std::make_shared<const DentalSchoolDomainTable>(DentalSchoolDomainTable::load(kShippedDomains)));
    }
    std::optional<DentalSchoolModel> detect(const std::string& email) {
        auto f = service->detectDentalSchoolFromEmail(email);
        loop.runUntilIdle();
        EXPECT_FALSE(f.hasError());
        return f.get();
    }
    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    std::unique_ptr<devserver::DevServer> server;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<EmailDomainDetectionService> service;
};

}  // namespace

TEST_F(DetectionDevserverTest, EveryShippedDomainFindsItsSchoolByExactName) {
    const auto domains = service->getSupportedDomains();
    ASSERT_FALSE(domains.empty());
    for (const std::string& domain : domains) {
        const auto found = detect("applicant@" + domain);
        ASSERT_TRUE(found) << domain;
        EXPECT_EQ(found->name, service->getSchoolNameForDomain(domain)) << domain;
    }
}

TEST_F(DetectionDevserverTest, TheDetectedRecordCarriesTheDirectoryIdAndLocation) {
    const std::pair<const char*, const char*> cases[] = {
        {"Student@UMICH.edu", "umich"}, {"dds@hsdm.harvard.edu", "harvard"}, {"x@highpoint.edu", "highpoint"}};
    for (const auto& [email, shortName] : cases) {
        const auto found = detect(email);
        ASSERT_TRUE(found) << email;
        EXPECT_EQ(found->id, devserver::dentalSchoolId(shortName)) << email;
    }
    EXPECT_EQ(detect("student@umich.edu")->locationText(), "Ann Arbor, MI");
    EXPECT_FALSE(detect("student@mail.umich.edu"));
    EXPECT_FALSE(detect("someone@quorvane.test"));
}

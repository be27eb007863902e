// The job board as members, posters, staff and hostile members meet it,
// over REST and over vorn.v1.JobBoardService.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/jobs/job_board.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "platform/time/date_time.h"

#include "vorn/v1/job_board_service.grpc.pb.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <chrono>
#include <set>

namespace quorvane::devserver::testing {
namespace {

namespace v1 = ::vorn::v1;

Json jobsValidListing() {
    return Json{{"title", "Hygienist"},       {"role", "hygienist"},   {"workplace", "in_person"},
                {"employmentType", "full_time"}, {"description", "Join us."}, {"applyMethod", "in_app"}};
}

class JobsBoardApiTest : public DevServerTest {
protected:
    void SetUp() override { start({}); }

    void start(const std::map<std::string, std::string>& settings) {
        DevServerOptions options = testOptions(clock());
        options.grpcPort = 0;
        for (const auto& [k, v] : settings) options.settings[k] = v;
        startServer(std::move(options));
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = server_->grpcRootCertificatePem();
        channel_ = grpc::CreateChannel("127.0.0.1:" + std::to_string(server_->grpcPort()), grpc::SslCredentials(ssl));
        dana = api().signIn().access;
        grace = token("grace-liu");
        omar = token("omar-haddad");
        sam = token("sam-okafor");
        alex = token("alex-morgan");
    }

    std::string token(const std::string& name) { return api().signIn(memberEmail(name), kTestPassword).access; }

    std::unique_ptr<grpc::ClientContext> call(const std::optional<std::string>& bearer) {
        auto context = std::make_unique<grpc::ClientContext>();
        context->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        if (bearer) context->AddMetadata("authorization", "Bearer " + *bearer);
        return context;
    }

    std::shared_ptr<grpc::Channel> channel_;
    std::string dana, grace, omar, sam, alex;
};

std::vector<std::string> jobsIdsOf(const Json& page) {
    std::vector<std::string> ids;
    for (const Json& l : page["data"]) ids.push_back(l.value("id", ""));
    return ids;
}

TEST_F(JobsBoardApiTest, TheBoardPagesOutOpenListingsFeaturedFirst) {
    Answer first = api().get("/jobs?offset=0", dana);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    ASSERT_EQ(first.body["data"].size(), 20u);
    EXPECT_EQ(first.body["nextOffset"], 20);
    const int total = first.body["total"].get<int>();
    // 45 seeded, less the closed, the expired and the removed one.
    EXPECT_EQ(total, 42);
    EXPECT_TRUE(first.body["data"][0]["isFeatured"].get<bool>());
    std::set<std::string> seen;
    for (int offset = 0; offset < total; offset += 20) {
        Answer page = api().get("/jobs?offset=" + std::to_string(offset), dana);
        for (const std::string& id : jobsIdsOf(page.body)) EXPECT_TRUE(seen.insert(id).second) << id;
        for (const Json& l : page.body["data"]) EXPECT_EQ(l["status"], "open");
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(total));
    EXPECT_FALSE(seen.count(demoJobId("harbor-front-desk"))) << "closed";
    EXPECT_FALSE(seen.count(demoJobId("bright-aurora-temp"))) << "expired";
    EXPECT_FALSE(seen.count(demoJobId("reyes-assistant"))) << "removed";
    Answer last = api().get("/jobs?offset=40", dana);
    EXPECT_FALSE(last.body.contains("nextOffset"));

    // Hygienists page out too, near me or not.
    Answer hygienists = api().get("/jobs?role=hygienist&near=me&radiusMiles=50", dana);
    EXPECT_EQ(hygienists.body["total"], 24);
    EXPECT_EQ(hygienists.body["nextOffset"], 20);
    for (const Json& l : hygienists.body["data"]) EXPECT_EQ(l["role"], "hygienist");
    Answer space = api().get("/jobs?spaceId=" + demoSpaceId("bright-smiles-denver"), dana);
    for (const Json& l : space.body["data"]) EXPECT_EQ(l["spaceName"], "Bright Smiles Denver");
    EXPECT_GT(space.body["total"].get<int>(), 2);
}

TEST_F(JobsBoardApiTest, NearMeMeasuresFromTheWorkCityOrSaysItCouldNot) {
    // Dana's Portland, OR is not in the gazetteer.
    Answer unknown = api().get("/jobs?near=me&radiusMiles=25", dana);
    ASSERT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.body["radiusApplied"], false);
    EXPECT_EQ(unknown.body["total"], 42);
    // Priya works in Austin: only Austin's and the remote listings.
    Answer austin = api().get("/jobs?near=me&radiusMiles=25", token("priya-natarajan"));
    EXPECT_EQ(austin.body["radiusApplied"], true);
    for (const Json& l : austin.body["data"])
        EXPECT_TRUE(l["city"] == "Austin" || l["workplace"] == "remote") << l.dump();
    EXPECT_FALSE(api().get("/jobs", dana).body.contains("radiusApplied"));
}

TEST_F(JobsBoardApiTest, ViewerFieldsAndMyListings) {
    const std::string reyes = "/jobs/" + demoJobId("reyes-associate");
    Answer own = api().get(reyes, dana);
    ASSERT_EQ(own.status, 200);
    EXPECT_TRUE(own.body["data"]["viewerIsOwner"].get<bool>());
    EXPECT_EQ(own.body["data"]["interestCount"], 2);
    Answer theirs = api().get(reyes, sam);
    EXPECT_FALSE(theirs.body["data"]["viewerIsOwner"].get<bool>());
    EXPECT_TRUE(theirs.body["data"]["viewerInterested"].get<bool>());
    EXPECT_FALSE(theirs.body["data"].contains("interestCount")) << "who is interested is the poster's";
    Answer interested = api().get(reyes + "/interests", dana);
    ASSERT_EQ(interested.status, 200);
    EXPECT_EQ(interested.body["data"].size(), 2u);
    EXPECT_EQ(api().get(reyes + "/interests", sam).status, 403);

    Answer mine = api().get("/jobs?mine=true&limit=50", dana);
    ASSERT_EQ(mine.status, 200);
    std::set<std::string> ids;
    for (const std::string& id : jobsIdsOf(mine.body)) ids.insert(id);
    EXPECT_EQ(ids, (std::set<std::string>{demoJobId("reyes-associate"), demoJobId("reyes-assistant")}));
}

TEST_F(JobsBoardApiTest, TheInterestedListHoldsPublicFieldsOnlyForThePosterAndStaff) {
    const std::string reyes = "/jobs/" + demoJobId("reyes-associate") + "/interests";
    for (std::string* who : {&dana, &alex}) {
        Answer a = api().get(reyes, *who);
        ASSERT_EQ(a.status, 200) << a.body.dump();
        ASSERT_EQ(a.body["data"].size(), 2u);
        for (const Json& person : a.body["data"]) {
            EXPECT_TRUE(person["userId"].is_string());
            for (const char* hidden : {"email", "phone", "position", "handle"})
                EXPECT_FALSE(person.contains(hidden)) << hidden << " " << person.dump();
        }
    }
    for (std::string* who : {&sam, &grace}) EXPECT_EQ(api().get(reyes, *who).status, 403);
}

TEST_F(JobsBoardApiTest, ARemovedListingRefusesEveryWrite) {
    const std::string removed = "/jobs/" + demoJobId("reyes-assistant");
    struct Case {
        const char* what;
        std::string method, path;
        Json body;
        std::string* who;
    };
    const std::vector<Case> cases = {
        {"edited by its poster", "PATCH", removed, Json{{"title", "x"}}, &dana},
        {"closed by staff", "POST", removed + "/close", Json(), &alex},
        {"renewed by staff", "POST", removed + "/renew", Json{{"expiresInDays", 30}}, &alex},
        {"removed again", "DELETE", removed, Json(), &alex},
        {"interest from staff", "POST", removed + "/interest", Json(), &alex},
        {"interest withdrawn by staff", "DELETE", removed + "/interest", Json(), &alex},
    };
    for (const Case& c : cases) {
        Answer a = c.body.is_null() ? api().send(c.method, c.path, "", *c.who)
                                    : api().send(c.method, c.path, c.body.dump(), *c.who);
        EXPECT_EQ(a.status, 409) << c.what << " " << a.body.dump();
        EXPECT_EQ(a.body.value("error", ""), "listing_removed") << c.what;
    }
    EXPECT_EQ(api().get(removed, dana).body["data"]["status"], "removed");
}

TEST_F(JobsBoardApiTest, WritesFollowThePosterSpaceManagersAndStaff) {
    const std::string harbor = "/jobs/" + demoJobId("harbor-hygienist");
    struct Case {
        const char* what;
        std::string method, path;
        Json body;
        std::string* who;
        int status;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"another member edits", "PATCH", harbor, Json{{"title", "Mine now"}}, &sam, 403, "not_owner"},
        {"another member closes", "POST", harbor + "/close", Json(), &sam, 403, "not_owner"},
        {"another member renews", "POST", harbor + "/renew", Json{{"expiresInDays", 30}}, &sam, 403, "not_owner"},
        {"a mere space member edits", "PATCH", harbor, Json{{"title", "x"}}, &dana, 403, "not_owner"},
        {"the poster removes", "DELETE", harbor, Json(), &grace, 403, "admin_required"},
        {"a wrong type", "PATCH", harbor, Json{{"title", 5}}, &grace, 400, "invalid_request"},
        {"an unknown role", "PATCH", harbor, Json{{"role", "dentist"}}, &grace, 400, "invalid_request"},
        {"a pay range upside down", "PATCH", harbor, Json{{"compensationMin", 90}, {"compensationMax", 10}}, &grace,
         400, "invalid_request"},
        {"the poster's own interest", "POST", "/jobs/" + demoJobId("reyes-associate") + "/interest", Json(), &dana, 403,
         "own_listing"},
        {"interest in a closed one", "POST", "/jobs/" + demoJobId("harbor-front-desk") + "/interest", Json(), &sam, 409,
         "listing_closed"},
        {"a removed one edited", "PATCH", "/jobs/" + demoJobId("reyes-assistant"), Json{{"title", "x"}}, &dana, 409,
         "listing_removed"},
        {"a removed one to another member", "GET", "/jobs/" + demoJobId("reyes-assistant"), Json(), &sam, 404,
         "job_not_found"},
        {"a space not managed", "POST", "/jobs", [] {
             Json b = jobsValidListing();
             b["spaceId"] = demoSpaceId("harbor-family-dental");
             return b;
         }(), &dana, 403, "not_space_admin"},
        {"an external apply without its link", "POST", "/jobs", [] {
             Json b = jobsValidListing();
             b["applyMethod"] = "external";
             return b;
         }(), &sam, 400, "invalid_request"},
    };
    for (const Case& c : cases) {
        Answer a = c.body.is_null() ? api().send(c.method, c.path, "", *c.who)
                                    : api().send(c.method, c.path, c.body.dump(), *c.who);
        EXPECT_EQ(a.status, c.status) << c.what << " " << a.body.dump();
        EXPECT_EQ(a.body.value("error", ""), c.error) << c.what;
    }
    // Nothing of those changed the listing.
    Answer after = api().get(harbor, grace);
    EXPECT_EQ(after.body["data"]["title"], "Registered dental hygienist");
    EXPECT_EQ(after.body["data"]["status"], "open");

    // The poster, a manager of the space and staff may.
    EXPECT_EQ(api().patch(harbor, Json{{"title", "Hygienist, Saturdays"}}, grace).status, 200);
    Answer closed = api().send("POST", "/jobs/" + demoJobId("bright-denver-assistant") + "/close", "", omar);
    EXPECT_EQ(closed.body["data"]["status"], "closed");
    Answer renewed = api().post("/jobs/" + demoJobId("bright-denver-assistant") + "/renew", Json{{"expiresInDays", 30}}, omar);
    EXPECT_EQ(renewed.body["data"]["status"], "open");
    EXPECT_EQ(api().del(harbor, alex).status, 200);
    EXPECT_EQ(api().get(harbor, sam).status, 404) << "removed";
}

TEST_F(JobsBoardApiTest, PostingBelongsToWhoeverSendsIt) {
    Json body = jobsValidListing();
    body["posterId"] = demoId();
    body["spaceId"] = demoSpaceId("bright-smiles-denver");
    Answer made = api().post("/jobs", body, omar);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    EXPECT_EQ(made.body["data"]["posterId"], demoMemberId("omar-haddad"));
    EXPECT_EQ(made.body["data"]["spaceName"], "Bright Smiles Denver");
    const std::string id = made.body["data"]["id"];
    EXPECT_EQ(api().get("/jobs/" + id, sam).status, 200);
    // Interest from another member, once however often it is sent.
    EXPECT_EQ(api().send("POST", "/jobs/" + id + "/interest", "", sam).status, 200);
    EXPECT_EQ(api().send("POST", "/jobs/" + id + "/interest", "", sam).status, 200);
    EXPECT_EQ(api().get("/jobs/" + id, omar).body["data"]["interestCount"], 1);
    EXPECT_EQ(api().del("/jobs/" + id + "/interest", sam).status, 200);
    EXPECT_EQ(api().get("/jobs/" + id, omar).body["data"]["interestCount"], 0);
}

TEST_F(JobsBoardApiTest, ASoloListingNamesItsPracticeKeepsItsDaysAndAChangeClearsWhatItSendsAsNull) {
    Json body = jobsValidListing();
    body["practiceName"] = "Okafor Family Dentistry";
    body["compensationMin"] = 40;
    body["compensationPeriod"] = "hour";
    body["expiresInDays"] = 14;
    body["city"] = "Columbus";
    Answer made = api().post("/jobs", body, sam);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    const Json& listing = made.body["data"];
    EXPECT_EQ(listing["practiceName"], "Okafor Family Dentistry");
    EXPECT_EQ(listing["organizationName"], "Okafor Family Dentistry") << "a solo opening is its practice's";
    EXPECT_FALSE(listing.contains("spaceId"));
    const auto expires = platform::DateTime::parse(listing["expiresAt"].get<std::string>());
    const auto created = platform::DateTime::parse(listing["createdAt"].get<std::string>());
    ASSERT_TRUE(expires && created);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::hours>(expires->difference(*created)).count(), 14 * 24);
    const std::string path = "/jobs/" + listing["id"].get<std::string>();
    // Null clears an optional field; a key left out keeps it.
    Answer changed = api().patch(path, Json{{"title", nullptr}, {"compensationMin", nullptr},
                                            {"compensationPeriod", nullptr}, {"description", "Still hiring."}}, sam);
    ASSERT_EQ(changed.status, 200) << changed.body.dump();
    EXPECT_FALSE(changed.body["data"].contains("title"));
    EXPECT_FALSE(changed.body["data"].contains("compensationMin"));
    EXPECT_FALSE(changed.body["data"].contains("compensationPeriod"));
    EXPECT_EQ(changed.body["data"]["practiceName"], "Okafor Family Dentistry");
    // Out of range days, and a null that is refused with the rest of the change.
    Json tooLong = jobsValidListing();
    tooLong["expiresInDays"] = 365;
    EXPECT_EQ(api().post("/jobs", tooLong, sam).status, 400);
    EXPECT_EQ(api().patch(path, Json{{"city", nullptr}, {"role", "dentist"}}, sam).status, 400);
    EXPECT_EQ(api().patch(path, Json{{"city", nullptr}, {"role", "dentist"}}, sam).body.value("error", ""),
              "invalid_request");
    Answer kept = api().get(path, sam);
    EXPECT_EQ(kept.body["data"]["city"], "Columbus");
}

TEST_F(JobsBoardApiTest, NoTokenAndIdsOutsideTheAlphabet) {
    EXPECT_EQ(api().get("/jobs").status, 401);
    EXPECT_EQ(api().post("/jobs", jobsValidListing()).status, 401);
    EXPECT_EQ(api().get("/jobs/" + demoJobId("harbor-hygienist")).status, 401);
    // A "/" decoded from the path matches no route at all; the rest reach the
    // listing's routes and name no listing.
    for (const std::string path : {"/jobs/a%2Fb", "/jobs/..%2Fusers"}) EXPECT_EQ(api().get(path, dana).status, 404) << path;
    for (const std::string path : {"/jobs/a%3Fb", "/jobs/%20", "/jobs/x_y", "/jobs/a%2Fb", "/jobs/..%2Fusers"}) {
        Answer a = api().get(path, dana);
        EXPECT_EQ(a.status, 404) << path;
        if (path.find("%2F") == std::string::npos) EXPECT_EQ(a.body.value("error", ""), "job_not_found") << path;
        EXPECT_EQ(api().send("POST", path + "/close", "", alex).status, 404) << path;
    }
    EXPECT_EQ(api().get("/jobs?offset=-1", dana).status, 400);
    EXPECT_EQ(api().get("/jobs?limit=51", dana).status, 400);
    EXPECT_EQ(api().get("/jobs?role=dentist", dana).status, 400);
}

TEST_F(JobsBoardApiTest, TheServiceAnswersLikeRestWithOpaquePageTokens) {
    auto jobs = v1::JobBoardService::NewStub(channel_);
    v1::ListJobListingsRequest request;
    v1::ListJobListingsResponse first;
    auto c1 = call(dana);
    ASSERT_TRUE(jobs->ListJobListings(c1.get(), request, &first).ok());
    EXPECT_EQ(first.error(), "");
    ASSERT_EQ(first.listings_size(), 20);
    EXPECT_EQ(first.total(), 42);
    ASSERT_FALSE(first.next_page_token().empty());
    EXPECT_EQ(first.next_page_token().find("20"), std::string::npos) << "opaque";
    EXPECT_EQ(first.listings(0).id(), api().get("/jobs", dana).body["data"][0]["id"].get<std::string>());

    request.set_page_token(first.next_page_token());
    v1::ListJobListingsResponse second;
    auto c2 = call(dana);
    ASSERT_TRUE(jobs->ListJobListings(c2.get(), request, &second).ok());
    EXPECT_EQ(second.listings(0).id(), api().get("/jobs?offset=20", dana).body["data"][0]["id"].get<std::string>());

    request.set_page_token("not-a-token");
    v1::ListJobListingsResponse bad;
    auto c3 = call(dana);
    ASSERT_TRUE(jobs->ListJobListings(c3.get(), request, &bad).ok());
    EXPECT_EQ(bad.error(), "invalid_argument: page_token");

    struct Case {
        const char* what;
        std::string id;
        std::string* who;
        const char* closeError;
        const char* removeError;
    };
    const std::vector<Case> cases = {
        {"another member's", demoJobId("harbor-hygienist"), &sam, "permission_denied: not_owner",
         "permission_denied: admin_required"},
        {"outside the alphabet", "a/b", &alex, "not_found", "not_found"},
        {"a removed one", demoJobId("reyes-assistant"), &dana, "failed_precondition: listing_removed",
         "permission_denied: admin_required"},
    };
    for (const Case& c : cases) {
        v1::CloseJobListingRequest close;
        close.set_listing_id(c.id);
        v1::CloseJobListingResponse closed;
        auto cc = call(*c.who);
        ASSERT_TRUE(jobs->CloseJobListing(cc.get(), close, &closed).ok()) << c.what;
        EXPECT_EQ(closed.error().substr(0, std::string(c.closeError).size()), c.closeError) << c.what;
        v1::RemoveJobListingRequest remove;
        remove.set_listing_id(c.id);
        v1::RemoveJobListingResponse removed;
        auto rc = call(*c.who);
        ASSERT_TRUE(jobs->RemoveJobListing(rc.get(), remove, &removed).ok()) << c.what;
        EXPECT_EQ(removed.error().substr(0, std::string(c.removeError).size()), c.removeError) << c.what;
    }
    EXPECT_EQ(api().get("/jobs/" + demoJobId("harbor-hygienist"), grace).body["data"]["status"], "open");

    // No token, no answer.
    v1::GetJobListingRequest get;
    get.set_listing_id(demoJobId("harbor-hygienist"));
    v1::GetJobListingResponse got;
    auto none = call(std::nullopt);
    EXPECT_EQ(jobs->GetJobListing(none.get(), get, &got).error_code(), grpc::StatusCode::UNAUTHENTICATED);
    auto poster = call(grace);
    ASSERT_TRUE(jobs->GetJobListing(poster.get(), get, &got).ok());
    EXPECT_TRUE(got.listing().viewer_is_owner());
    EXPECT_EQ(got.listing().compensation_period(), "hour");
}

TEST_F(JobsBoardApiTest, SwitchedOffEveryRouteAnswers503) {
    start({{"jobs", "unavailable"}});
    const std::string id = "/jobs/" + demoJobId("harbor-hygienist");
    for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/jobs"}, {"POST", "/jobs"}, {"GET", id}, {"PATCH", id}, {"DELETE", id},
             {"POST", id + "/interest"}, {"DELETE", id + "/interest"}, {"POST", id + "/renew"},
             {"POST", id + "/close"}, {"GET", id + "/interests"}}) {
        Answer a = api().send(method, path, "{}", dana);
        EXPECT_EQ(a.status, 503) << method << " " << path;
        EXPECT_EQ(a.body.value("error", ""), "jobs_unavailable") << method << " " << path;
    }
    auto jobs = v1::JobBoardService::NewStub(channel_);
    v1::ListJobListingsResponse page;
    auto c = call(dana);
    EXPECT_EQ(jobs->ListJobListings(c.get(), {}, &page).error_code(), grpc::StatusCode::UNAVAILABLE);
}

}  // namespace
}  // namespace quorvane::devserver::testing

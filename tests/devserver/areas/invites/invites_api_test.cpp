// The invitations as their senders, addressees, newcomers and hostile
// members meet them, over REST and over vorn.v1.InviteService: the lists,
// answering, resending and cancelling, the space's conflicts and batch, the
// public view with its e-mail codes and the registration, and every refusal.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/invites/invites_api.h"
#include "devserver/areas/spaces/spaces_api.h"

#include "vorn/v1/invite_service.grpc.pb.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <regex>
#include <set>

namespace quorvane::devserver::testing {
namespace {

namespace v1 = ::vorn::v1;

class InvitesApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock());
        options.grpcPort = 0;
        options.extraAreas = {areaMaker<InviteFaultsArea>()};
        options.mailbox = [this](const std::string& line) {
            std::lock_guard lock(mailMutex);
            mail.push_back(line);
        };
        startServer(std::move(options));
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = server_->grpcRootCertificatePem();
        channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(server_->grpcPort()), grpc::SslCredentials(ssl));
        dana = api().signIn().access;
        marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
        grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    }

    std::unique_ptr<grpc::ClientContext> call(const std::optional<std::string>& bearer) {
        auto context = std::make_unique<grpc::ClientContext>();
        context->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        if (bearer) context->AddMetadata("authorization", "Bearer " + *bearer);
        return context;
    }

    static std::vector<std::string> idsOf(const Json& list) {
        std::vector<std::string> ids;
        for (const Json& i : list) ids.push_back(i.value("id", ""));
        return ids;
    }
    static Json byId(const Json& list, const std::string& id) {
        for (const Json& i : list)
            if (i.value("id", "") == id) return i;
        return Json();
    }
    Json mine(const std::string& bearer) { return api().get("/invites", bearer).body["data"]; }
    // The last code mailed to `address`.
    std::string lastCodeFor(const std::string& address) {
        std::lock_guard lock(mailMutex);
        const std::string prefix = "invitation code for " + address + ": ";
        for (auto it = mail.rbegin(); it != mail.rend(); ++it)
            if (it->rfind(prefix, 0) == 0) return it->substr(prefix.size());
        return "";
    }
    // A code sent and confirmed for the invitation: its proof token.
    std::string proveAddress(const std::string& invite, const std::string& address) {
        Answer sent = api().post("/public/invites/" + invite + "/verification", Json::object());
        EXPECT_EQ(sent.status, 200) << sent.body.dump();
        Answer confirmed = api().post("/public/invites/" + invite + "/verification/confirm",
                                      Json{{"verificationId", sent.body.value("verificationId", "")},
                                           {"code", lastCodeFor(address)}});
        EXPECT_EQ(confirmed.status, 200) << confirmed.body.dump();
        return confirmed.body.value("emailVerificationToken", "");
    }
    static Json registration(const std::string& email, const std::string& token) {
        return Json{{"email", email},
                    {"password", "a-long-password"},
                    {"firstName", "Rosa"},
                    {"lastName", "Alvarez"},
                    {"npi", "1765432103"},
                    {"termsAccepted", true},
                    {"piiPledgeAccepted", true},
                    {"pledgeVersion", "2026-10-01"},
                    {"clientCapabilities", {"invite_email_code"}},
                    {"emailVerificationToken", token}};
    }

    std::mutex mailMutex;
    std::vector<std::string> mail;
    std::shared_ptr<grpc::Channel> channel;
    std::string dana, marcus, grace;
};

TEST_F(InvitesApiTest, TheDemoMemberListsWhatItSentAndWhatWaitsForIt) {
    const Json list = mine(dana);
    const std::vector<std::string> listed = idsOf(list);
    const std::set<std::string> ids(listed.begin(), listed.end());
    for (const char* name : {"to-demo-perio", "to-demo-harbor", "demo-sent-pending", "demo-sent-accepted",
                             "demo-sent-expired", "demo-sent-cancelled", "implant-pending", "new-student"})
        EXPECT_TRUE(ids.count(demoInviteId(name))) << name;
    // Another sender's invitations to others are not the demo member's.
    for (const char* name : {"new-dentist", "endo-pending", "circle-accepted"})
        EXPECT_FALSE(ids.count(demoInviteId(name))) << name;
    const Json harbor = byId(list, demoInviteId("to-demo-harbor"));
    EXPECT_EQ(harbor["context_type"], "organization");
    EXPECT_EQ(harbor["contextName"], "Harbor Family Dental");
    EXPECT_EQ(harbor["inviterName"], "Grace Liu");
    EXPECT_EQ(byId(list, demoInviteId("demo-sent-expired"))["isExpired"], true);
    EXPECT_EQ(byId(list, demoInviteId("demo-sent-pending"))["invite_type"], "platform");

    Answer pending = api().get("/invites/pending", dana);
    ASSERT_EQ(pending.status, 200);
    ASSERT_TRUE(pending.body["invites"].is_array()) << "only {\"invites\": [...]}";
    EXPECT_EQ(pending.body.size(), 1u);
    std::vector<std::string> waiting = idsOf(pending.body["invites"]);
    std::sort(waiting.begin(), waiting.end());
    std::vector<std::string> expected{demoInviteId("to-demo-perio"), demoInviteId("to-demo-harbor")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(waiting, expected);
    EXPECT_TRUE(api().get("/invites/pending", marcus).body["invites"].empty());
}

TEST_F(InvitesApiTest, HostileRequestsAreRefusedNeverFailAndChangeNothing) {
    const std::string perio = "/invites/" + demoInviteId("to-demo-perio");
    const std::string sent = "/invites/" + demoInviteId("demo-sent-pending");
    const std::string club = "/spaces/" + demoSpaceId("implant-study-club") + "/invites";
    const std::string perioSpace = "/spaces/" + demoSpaceId("perio-study-club") + "/invites";
    struct Case {
        const char* what;
        std::string method, path;
        Json body;
        std::optional<std::string> who;
        int status;
    };
    const std::vector<Case> cases = {
        {"another member's acceptance", "PATCH", perio, {{"accepted", true}}, marcus, 403},
        {"an acceptance without a token", "PATCH", perio, {{"accepted", true}}, std::nullopt, 401},
        {"a flag of the wrong type", "PATCH", perio, {{"accepted", "yes"}}, dana, 400},
        {"neither answer", "PATCH", perio, Json::object(), dana, 400},
        {"both answers", "PATCH", perio, {{"accepted", true}, {"declined", true}}, dana, 400},
        {"an unknown invitation", "PATCH", "/invites/no-such-invite", {{"accepted", true}}, dana, 404},
        {"cancelling another's invitation", "DELETE", sent, Json(), marcus, 403},
        {"cancelling without a token", "DELETE", sent, Json(), std::nullopt, 401},
        {"resending another's invitation", "POST", sent + "/resend", Json::object(), marcus, 403},
        {"the addressee resending", "POST", perio + "/resend", Json::object(), dana, 403},
        {"an address of the wrong type", "POST", "/invites", {{"email", 5}}, dana, 400},
        {"no address", "POST", "/invites", Json::object(), dana, 400},
        {"an unknown context", "POST", "/invites", {{"email", "a@b.test"}, {"contextType", "galaxy"}, {"contextId", "x"}}, dana, 400},
        {"a context without its id", "POST", "/invites", {{"email", "a@b.test"}, {"contextType", "space"}}, dana, 400},
        {"into a space one does not run", "POST", "/invites",
         {{"email", "a@b.test"}, {"contextType", "space"}, {"contextId", demoSpaceId("perio-study-club")}}, dana, 403},
        {"metadata that is no object", "POST", "/invites", {{"email", "a@b.test"}, {"metadata", "x"}}, dana, 400},
        {"the members' list without a token", "GET", "/invites", Json(), std::nullopt, 401},
        {"a space one does not run", "POST", perioSpace, {{"email", "a@b.test"}, {"roleOnAccept", "member"}}, dana, 403},
        {"a role of the wrong type", "POST", club, {{"email", "a@b.test"}, {"roleOnAccept", 7}}, dana, 400},
        {"the owner's role", "POST", club, {{"email", "a@b.test"}, {"roleOnAccept", "owner"}}, dana, 400},
        {"a plain member of the space", "POST", club, {{"email", "a@b.test"}, {"roleOnAccept", "member"}}, marcus, 403},
        {"a batch that is no list", "POST", club + "/batch", {{"invites", "x"}}, dana, 400},
        {"a batch row of the wrong type", "POST", club + "/batch", {{"invites", {{{"email", 1}}}}}, dana, 400},
        {"a batch without a token", "POST", club + "/batch", {{"invites", Json::array()}}, std::nullopt, 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer a = api().send(c.method, c.path, c.body.is_null() ? "" : c.body.dump(), c.who);
        EXPECT_EQ(a.status, c.status) << a.body.dump();
        EXPECT_NE(a.status, 500);
    }
    EXPECT_EQ(byId(mine(dana), demoInviteId("to-demo-perio"))["status"], "pending");
    EXPECT_EQ(byId(mine(dana), demoInviteId("demo-sent-pending"))["status"], "pending");
    EXPECT_EQ(api().get(club, dana).body["data"].size(), 6u) << "no invitation was made";
}

TEST_F(InvitesApiTest, TheAddresseeAnswersOnceAndAcceptingJoinsTheSpace) {
    const std::string perio = "/invites/" + demoInviteId("to-demo-perio");
    Answer accepted = api().patch(perio, {{"accepted", true}}, dana);
    ASSERT_EQ(accepted.status, 200) << accepted.body.dump();
    EXPECT_EQ(accepted.body["accepted"], true);
    EXPECT_EQ(accepted.body["membershipCreated"], true);
    EXPECT_EQ(accepted.body["data"]["status"], "accepted");
    EXPECT_EQ(api().get("/spaces/" + demoSpaceId("perio-study-club"), dana).status, 200);
    EXPECT_EQ(api().patch(perio, {{"accepted", true}}, dana).status, 409) << "answered already";
    EXPECT_EQ(api().patch(perio, {{"declined", true}, {"accepted", false}}, dana).status, 409);

    Answer declined =
        api().patch("/invites/" + demoInviteId("to-demo-harbor"), {{"declined", true}, {"accepted", false}}, dana);
    ASSERT_EQ(declined.status, 200);
    EXPECT_EQ(declined.body["declined"], true);
    EXPECT_TRUE(api().get("/invites/pending", dana).body["invites"].empty());
}

TEST_F(InvitesApiTest, AnInvitationPastItsDaysCannotBeAnsweredButCanBeResent) {
    clock().advance(std::chrono::hours(24 * 14));
    dana = api().signIn().access;
    grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    const std::string harbor = "/invites/" + demoInviteId("to-demo-harbor");
    Answer late = api().patch(harbor, {{"accepted", true}}, dana);
    EXPECT_EQ(late.status, 410);
    EXPECT_EQ(late.body["error"], "invite_expired");
    // Grace sent it: she renews it, and it is open again.
    Answer renewed = api().post(harbor + "/resend", Json::object(), grace);
    ASSERT_EQ(renewed.status, 200) << renewed.body.dump();
    EXPECT_EQ(renewed.body["emailSent"], true);
    EXPECT_EQ(api().patch(harbor, {{"accepted", true}}, dana).status, 200);
}

TEST_F(InvitesApiTest, ASpaceInvitationConflictsWithTheOneThereAndTheBatchSaysWhyPerRow) {
    const std::string club = "/spaces/" + demoSpaceId("implant-study-club") + "/invites";
    Answer again = api().post(club, {{"email", "Nora.Patel@example.test"}, {"roleOnAccept", "member"}}, dana);
    ASSERT_EQ(again.status, 409);
    EXPECT_EQ(again.body["existing"]["id"], demoInviteId("implant-pending"));
    EXPECT_EQ(again.body["emailSent"], false);
    Answer member = api().post(club, {{"email", memberEmail("marcus-chen")}, {"roleOnAccept", "member"}}, dana);
    EXPECT_EQ(member.status, 409);
    EXPECT_EQ(member.body["error"], "already_member");
    EXPECT_FALSE(member.body.contains("existing"));
    Answer phi = api().post(club, {{"email", "x@example.test"}, {"roleOnAccept", "member"},
                                   {"inviterMessage", "Bring your patient files"}}, dana);
    EXPECT_EQ(phi.status, 422);
    EXPECT_EQ(phi.body["error"], "possible_phi");
    EXPECT_EQ(phi.body["field"], "inviterMessage");

    Answer made = api().post(club, {{"email", "new.colleague@example.test"}, {"roleOnAccept", "admin"},
                                    {"metadata", {{"phone", "+15035550100"}, {"firstName", "Ana"}}}}, dana);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    EXPECT_EQ(made.body["emailSent"], true);
    const std::string id = made.body["data"]["id"];
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << id;
    EXPECT_NE(id, demoInviteId("new.colleague@example.test"));
    EXPECT_EQ(made.body["data"]["metadata"]["firstName"], "Ana");

    Answer batch = api().post(club + "/batch",
                              {{"invites",
                                {{{"email", "b1@example.test"}, {"roleOnAccept", "member"}},
                                 {{"email", "nora.patel@example.test"}, {"roleOnAccept", "member"}},
                                 {{"email", memberEmail("marcus-chen")}, {"roleOnAccept", "member"}},
                                 {{"email", "not-an-address"}, {"roleOnAccept", "member"}},
                                 {{"email", "b2@example.test"}, {"roleOnAccept", "owner"}}}},
                               {"inviterMessage", "Welcome"}},
                              dana);
    ASSERT_EQ(batch.status, 200) << batch.body.dump();
    const std::vector<std::string> statuses = [&] {
        std::vector<std::string> out;
        for (const Json& r : batch.body["results"]) out.push_back(r["status"]);
        return out;
    }();
    EXPECT_EQ(statuses, (std::vector<std::string>{"sent", "already_invited", "already_member", "invalid", "invalid"}));
    EXPECT_EQ(batch.body["results"][0]["emailSent"], true);
    EXPECT_EQ(batch.body["results"][3]["index"], 3);
    EXPECT_EQ(api().get(club, dana).body["data"].size(), 8u);
}

TEST_F(InvitesApiTest, ABatchTakesFiftyRowsAndAdminsOnlyFromThoseWhoMayMakeThem) {
    const std::string perio = "/spaces/" + demoSpaceId("perio-study-club") + "/invites/batch";
    const std::string priya = api().signIn(memberEmail("priya-natarajan"), kTestPassword).access;
    auto statuses = [](const Answer& a) {
        std::vector<std::string> out;
        for (const Json& r : a.body["results"]) out.push_back(r.value("status", ""));
        return out;
    };
    // Grace manages the club but does not own it: her admin row fails on its own.
    Answer managed = api().post(perio,
                                {{"invites",
                                  {{{"email", "new.member@example.test"}, {"roleOnAccept", "member"}},
                                   {{"email", "new.admin@example.test"}, {"roleOnAccept", "admin"}}}}},
                                grace);
    ASSERT_EQ(managed.status, 200) << managed.body.dump();
    EXPECT_EQ(statuses(managed), (std::vector<std::string>{"sent", "failed"}));
    EXPECT_FALSE(managed.body["results"][1].value("error", "").empty());
    EXPECT_EQ(managed.body["results"][1]["emailSent"], false);
    // The owner may.
    Answer owned = api().post(perio, {{"invites", {{{"email", "new.admin@example.test"}, {"roleOnAccept", "admin"}}}}},
                              priya);
    EXPECT_EQ(statuses(owned), (std::vector<std::string>{"sent"}));
    // Fifty rows at most.
    Json rows = Json::array();
    for (int i = 0; i < 51; ++i) rows.push_back({{"email", "row" + std::to_string(i) + "@example.test"}});
    EXPECT_EQ(api().post(perio, {{"invites", rows}}, priya).status, 400);
    rows.erase(rows.end() - 1);
    Answer fifty = api().post(perio, {{"invites", rows}}, priya);
    ASSERT_EQ(fifty.status, 200) << fifty.body.dump();
    EXPECT_EQ(fifty.body["results"].size(), 50u);
    // The school's own domains bind its instructors, not staff.
    const std::string school = "/spaces/" + demoSpaceId("umich-dentistry") + "/invites/batch";
    const Json outside{{"invites", {{{"email", "someone@gmail.example"}, {"roleOnAccept", "member"}}}}};
    EXPECT_EQ(statuses(api().post(school, outside, dana)), (std::vector<std::string>{"domain_rejected"}));
    const std::string alex = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    EXPECT_EQ(statuses(api().post(school, outside, alex)), (std::vector<std::string>{"sent"}));
}

TEST_F(InvitesApiTest, OneSpaceInvitationKeepsToTheSpacesDomainsAndAdminsToItsOwner) {
    const std::string school = "/spaces/" + demoSpaceId("umich-dentistry") + "/invites";
    const std::string perio = "/spaces/" + demoSpaceId("perio-study-club") + "/invites";
    const std::string priya = api().signIn(memberEmail("priya-natarajan"), kTestPassword).access;
    const std::string alex = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    const std::size_t schoolBefore = api().get(school, alex).body["data"].size();
    const std::size_t perioBefore = api().get(perio, grace).body["data"].size();
    struct Case {
        const char* what;
        std::string path;
        std::string email, role;
        std::string who;
        int status;
        const char* errorHas;
    };
    const std::vector<Case> cases = {
        {"an instructor off the school's domain", school, "someone@gmail.example", "member", dana, 403, "umich.edu"},
        {"a look-alike domain", school, "someone@notumich.edu", "member", dana, 403, "umich.edu"},
        {"a manager asking for an admin", perio, "new.admin@example.test", "admin", grace, 403, "owner"},
        {"an instructor on the domain", school, "resident@umich.edu", "member", dana, 201, ""},
        {"staff off the domain", school, "visiting@gmail.example", "member", alex, 201, ""},
        {"the owner asking for an admin", perio, "new.admin@example.test", "admin", priya, 201, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer a = api().post(c.path, {{"email", c.email}, {"roleOnAccept", c.role}}, c.who);
        EXPECT_EQ(a.status, c.status) << a.body.dump();
        if (c.status == 403) {
            EXPECT_NE(a.body.value("error", "").find(c.errorHas), std::string::npos) << a.body.dump();
            EXPECT_FALSE(a.body.contains("existing"));
        } else {
            EXPECT_EQ(a.body["emailSent"], true);
        }
    }
    EXPECT_EQ(api().get(school, alex).body["data"].size(), schoolBefore + 2) << "refusals made nothing";
    EXPECT_EQ(api().get(perio, grace).body["data"].size(), perioBefore + 1);
}

// The settings a sheet's tests start the server with: e-mails left
// undelivered, and one batch request lost on the way.
class InviteBatchSettingsTest : public DevServerTest {
protected:
    void start(std::map<std::string, std::string> settings) {
        DevServerOptions options = testOptions(clock());
        for (auto& [flag, value] : settings) options.settings[flag] = value;
        startServer(std::move(options));
        priya = api().signIn(memberEmail("priya-natarajan"), kTestPassword).access;
    }
    static Json batchOf(const std::string& email) { return {{"invites", {{{"email", email}}}}}; }
    std::vector<std::string> spaceInviteEmails() {
        std::vector<std::string> out;
        Answer list = api().get("/spaces/" + demoSpaceId("perio-study-club") + "/invites", priya);
        EXPECT_EQ(list.status, 200) << list.body.dump();
        for (const Json& i : list.body["data"]) out.push_back(i.value("email", ""));
        return out;
    }
    const std::string perio = "/spaces/" + demoSpaceId("perio-study-club") + "/invites/batch";
    std::string priya;
};

TEST_F(InviteBatchSettingsTest, UnsentEmailsStillMakeTheInvitations) {
    start({{"invite-email", "unsent"}});
    Answer sent = api().post(perio, batchOf("unmailed@example.test"), priya);
    ASSERT_EQ(sent.status, 200) << sent.body.dump();
    EXPECT_EQ(sent.body["results"][0].value("status", ""), "sent");
    EXPECT_EQ(sent.body["results"][0]["emailSent"], false);
    const auto emails = spaceInviteEmails();
    EXPECT_NE(std::find(emails.begin(), emails.end(), "unmailed@example.test"), emails.end());
    // One invitation alone is made unmailed too.
    const std::string single = "/spaces/" + demoSpaceId("perio-study-club") + "/invites";
    Answer one = api().post(single, Json{{"email", "one.unmailed@example.test"}, {"roleOnAccept", "member"}}, priya);
    ASSERT_EQ(one.status, 201) << one.body.dump();
    EXPECT_EQ(one.body["emailSent"], false);
    const auto after = spaceInviteEmails();
    EXPECT_NE(std::find(after.begin(), after.end(), "one.unmailed@example.test"), after.end());
}

TEST_F(InviteBatchSettingsTest, TheNthBatchIsClosedUnansweredAndMakesNothing) {
    start({{"invite-batch-drop", "2"}});
    EXPECT_EQ(api().post(perio, batchOf("first@example.test"), priya).status, 200);
    httplib::Client raw("127.0.0.1", server_->port());
    const httplib::Result lost = raw.Post(perio.c_str(), {{"Authorization", "Bearer " + priya}},
                                          batchOf("second@example.test").dump(), "application/json");
    EXPECT_FALSE(lost) << "answered " << (lost ? lost->status : 0);
    Answer third = api().post(perio, batchOf("third@example.test"), priya);
    ASSERT_EQ(third.status, 200) << third.body.dump();
    EXPECT_EQ(third.body["results"][0]["emailSent"], true);
    const auto emails = spaceInviteEmails();
    EXPECT_EQ(std::count(emails.begin(), emails.end(), "second@example.test"), 0);
    EXPECT_EQ(std::count(emails.begin(), emails.end(), "third@example.test"), 1);
}

TEST_F(InvitesApiTest, ANewcomerReadsTheInvitationProvesTheAddressAndRegisters) {
    const std::string id = demoInviteId("new-dentist");
    const std::string address = "rosa.alvarez@example.test";
    Answer view = api().get("/public/invites/" + id);
    ASSERT_EQ(view.status, 200) << view.body.dump();
    const Json& data = view.body["data"];
    EXPECT_EQ(data["npi_prefill"], "1765432103");
    EXPECT_EQ(data["phoneMasked"], "***-***-0177");
    EXPECT_EQ(data["existingUser"], false);
    EXPECT_EQ(data["contextName"], "Periodontal Study Club");
    EXPECT_FALSE(data.contains("inviting_user_id"));
    EXPECT_FALSE(data["metadata"].contains("phone"));
    EXPECT_EQ(api().get("/public/invites/" + demoInviteId("new-existing-account")).body["data"]["existingUser"], true);

    Answer unproven = api().post("/invites/" + id + "/accept", registration(address, "forged-token"));
    EXPECT_EQ(unproven.status, 400);
    EXPECT_EQ(unproven.body["error"], "email_verification_required");

    Answer sent = api().post("/public/invites/" + id + "/verification", Json::object());
    ASSERT_EQ(sent.status, 200) << sent.body.dump();
    EXPECT_EQ(sent.body["codeLength"], 6);
    EXPECT_EQ(sent.body["resendAfterSeconds"], 30);
    const std::string code = lastCodeFor(address);
    ASSERT_EQ(code.size(), 6u);
    Answer soon = api().post("/public/invites/" + id + "/verification", Json::object());
    EXPECT_EQ(soon.status, 429);
    EXPECT_EQ(soon.body["error"], "resend_too_soon");
    EXPECT_EQ(soon.header("Retry-After"), "30");
    const std::string verification = sent.body["verificationId"];
    const std::string wrong = code == "000000" ? "111111" : "000000";
    Answer bad = api().post("/public/invites/" + id + "/verification/confirm",
                            {{"verificationId", verification}, {"code", wrong}});
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body["error"], "invalid_code");
    EXPECT_EQ(bad.body["attemptsRemaining"], 4);
    // Another invitation's verification proves nothing here.
    Answer elsewhere = api().post("/public/invites/" + demoInviteId("new-student") + "/verification/confirm",
                                  {{"verificationId", verification}, {"code", code}});
    EXPECT_EQ(elsewhere.status, 400);
    Answer confirmed = api().post("/public/invites/" + id + "/verification/confirm",
                                  {{"verificationId", verification}, {"code", code}});
    ASSERT_EQ(confirmed.status, 200) << confirmed.body.dump();
    EXPECT_EQ(confirmed.body["expiresInSeconds"], 1800);
    const std::string token = confirmed.body["emailVerificationToken"];
    EXPECT_EQ(api().post("/public/invites/" + id + "/verification/confirm",
                         {{"verificationId", verification}, {"code", code}})
                  .status,
              400)
        << "a code is spent once";

    // The token proves this invitation's address only.
    EXPECT_EQ(api().post("/invites/" + demoInviteId("new-student") + "/accept",
                         registration("jonah.lee@student.example.test", token))
                  .body["error"],
              "email_verification_required");
    Json weak = registration(address, token);
    weak["password"] = "short";
    EXPECT_EQ(api().post("/invites/" + id + "/accept", weak).body["error"], "weak_password");
    EXPECT_EQ(api().post("/invites/" + id + "/accept", registration("someone.else@example.test", token)).body["error"],
              "email_mismatch");
    Json noTerms = registration(address, token);
    noTerms.erase("termsAccepted");
    EXPECT_EQ(api().post("/invites/" + id + "/accept", noTerms).body["error"], "terms_not_accepted");
    Json wrongType = registration(address, token);
    wrongType["graduationYear"] = "soon";
    EXPECT_EQ(api().post("/invites/" + id + "/accept", wrongType).status, 400);

    Answer registered = api().post("/invites/" + id + "/accept", registration(address, token));
    ASSERT_EQ(registered.status, 200) << registered.body.dump();
    EXPECT_EQ(registered.body["success"], true);
    EXPECT_EQ(registered.body["membershipCreated"], true);
    EXPECT_EQ(registered.body["user"]["email"], address);
    const std::string rosa = api().signIn(address, "a-long-password").access;
    ASSERT_FALSE(rosa.empty());
    EXPECT_EQ(api().get("/spaces/" + demoSpaceId("perio-study-club"), rosa).status, 200);
    EXPECT_EQ(api().get("/public/invites/" + id).body["data"]["status"], "accepted");
    Answer twice = api().post("/invites/" + id + "/accept", registration(address, token));
    EXPECT_EQ(twice.status, 410);
    // No line of the mailbox carries the password.
    std::lock_guard lock(mailMutex);
    for (const std::string& line : mail) EXPECT_EQ(line.find("a-long-password"), std::string::npos) << line;
}

TEST_F(InvitesApiTest, CodesRunOutAndProofsTimeOut) {
    const std::string id = demoInviteId("new-student");
    const std::string base = "/public/invites/" + id + "/verification";
    // Five an hour: the sixth waits for the hour to end.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(api().post(base, Json::object()).status, 200) << i;
        clock().advance(std::chrono::seconds(31));
    }
    Answer hourly = api().post(base, Json::object());
    EXPECT_EQ(hourly.status, 429);
    EXPECT_EQ(hourly.body["error"], "too_many_codes");
    EXPECT_EQ(hourly.body["limit"], "hourly");
    EXPECT_GT(hourly.body["retryAfterSeconds"].get<int>(), 0);
    clock().advance(std::chrono::hours(1));
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(api().post(base, Json::object()).status, 200) << i;
        clock().advance(std::chrono::seconds(31));
    }
    clock().advance(std::chrono::hours(1));
    Answer lifetime = api().post(base, Json::object());
    EXPECT_EQ(lifetime.status, 429);
    EXPECT_EQ(lifetime.body["limit"], "lifetime");
    EXPECT_TRUE(lifetime.body["retryAfterSeconds"].is_null());

    // Another invitation: wrong tries, then a code that ran out, then a proof that did.
    const std::string dentist = demoInviteId("new-dentist");
    Answer sent = api().post("/public/invites/" + dentist + "/verification", Json::object());
    ASSERT_EQ(sent.status, 200);
    const std::string code = lastCodeFor("rosa.alvarez@example.test");
    const std::string wrong = code == "000000" ? "111111" : "000000";
    const Json guess{{"verificationId", sent.body["verificationId"]}, {"code", wrong}};
    for (int i = 0; i < 5; ++i) api().post("/public/invites/" + dentist + "/verification/confirm", guess);
    Answer locked = api().post("/public/invites/" + dentist + "/verification/confirm",
                               {{"verificationId", sent.body["verificationId"]}, {"code", code}});
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.body["error"], "too_many_attempts");
    clock().advance(std::chrono::seconds(31));
    Answer next = api().post("/public/invites/" + dentist + "/verification", Json::object());
    clock().advance(std::chrono::seconds(601));
    Answer stale = api().post("/public/invites/" + dentist + "/verification/confirm",
                              {{"verificationId", next.body["verificationId"]},
                               {"code", lastCodeFor("rosa.alvarez@example.test")}});
    EXPECT_EQ(stale.body["error"], "code_expired");
    const std::string token = proveAddress(dentist, "rosa.alvarez@example.test");
    clock().advance(std::chrono::seconds(1801));
    EXPECT_EQ(api().post("/invites/" + dentist + "/accept", registration("rosa.alvarez@example.test", token)).body["error"],
              "email_verification_expired");
}

TEST_F(InvitesApiTest, PublicRoutesRefuseDeadInvitationsExistingAccountsAndGuessing) {
    struct Case {
        const char* name;
        int status;
        const char* error;
    };
    for (const Case& c : {Case{"new-existing-account", 409, "account_exists"}, Case{"new-expired", 410, "invite_expired"},
                          Case{"new-accepted", 410, "invite_invalid"}}) {
        SCOPED_TRACE(c.name);
        Answer a = api().post("/public/invites/" + demoInviteId(c.name) + "/verification", Json::object());
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.body["error"], c.error);
    }
    EXPECT_EQ(api().post("/invites/" + demoInviteId("new-expired") + "/accept", registration("late.reader@example.test", ""))
                  .body["error"],
              "invite_expired");
    // Unknown ids share a small budget a minute.
    for (int i = 0; i < InvitesApi::kUnknownReadsPerMinute; ++i)
        ASSERT_EQ(api().get("/public/invites/guess-" + std::to_string(i)).status, 404) << i;
    Answer limited = api().get("/public/invites/guess-more");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.body["error"], "rate_limited");
    EXPECT_FALSE(limited.header("Retry-After").empty());
    EXPECT_EQ(api().get("/public/invites/" + demoInviteId("new-dentist")).status, 200) << "a real link still opens";
    clock().advance(std::chrono::seconds(60));
    EXPECT_EQ(api().get("/public/invites/guess-again").status, 404);
}

TEST_F(InvitesApiTest, TheServiceAnswersAsRestAndRefusesInBand) {
    auto invites = v1::InviteService::NewStub(channel);
    v1::ListInvitesResponse listed;
    auto c1 = call(dana);
    ASSERT_TRUE(invites->ListInvites(c1.get(), {}, &listed).ok());
    std::vector<std::string> grpcIds;
    for (const auto& i : listed.invites()) grpcIds.push_back(i.id());
    EXPECT_EQ(grpcIds, idsOf(mine(dana)));

    v1::ListPendingInvitesResponse pending;
    auto c2 = call(dana);
    ASSERT_TRUE(invites->ListPendingInvites(c2.get(), {}, &pending).ok());
    ASSERT_EQ(pending.invites_size(), 2);
    for (const auto& p : pending.invites()) EXPECT_TRUE(p.has_inviter_name()) << p.id();

    v1::ListSpaceInvitesRequest space;
    space.set_space_id(demoSpaceId("implant-study-club"));
    v1::ListSpaceInvitesResponse spaceList;
    auto c3 = call(dana);
    ASSERT_TRUE(invites->ListSpaceInvites(c3.get(), space, &spaceList).ok());
    EXPECT_EQ(spaceList.invites_size(), 6);
    for (const auto& i : spaceList.invites())
        if (i.id() == demoInviteId("implant-expired")) EXPECT_TRUE(i.is_expired());
    v1::ListSpaceInvitesResponse refused;
    auto c4 = call(marcus);
    ASSERT_TRUE(invites->ListSpaceInvites(c4.get(), space, &refused).ok());
    EXPECT_EQ(refused.error(), "permission_denied");
    EXPECT_EQ(refused.invites_size(), 0);

    v1::GetPublicInviteRequest open;
    open.set_invite_id(demoInviteId("new-dentist"));
    v1::GetPublicInviteResponse view;
    auto c5 = call(std::nullopt);
    ASSERT_TRUE(invites->GetPublicInvite(c5.get(), open, &view).ok());
    EXPECT_EQ(view.invite().npi_prefill(), "1765432103");
    EXPECT_FALSE(view.invite().is_expired());

    struct Hostile {
        const char* what;
        std::function<grpc::Status(std::string&)> run;
        const char* error;
    };
    const std::string perio = demoInviteId("to-demo-perio");
    const std::string sent = demoInviteId("demo-sent-pending");
    const std::vector<Hostile> hostile = {
        {"another member's acceptance",
         [&](std::string& error) {
             v1::AnswerInviteRequest r;
             r.set_invite_id(perio);
             r.set_accepted(true);
             v1::AnswerInviteResponse out;
             auto c = call(marcus);
             auto s = invites->AnswerInvite(c.get(), r, &out);
             error = out.error();
             return s;
         },
         "permission_denied"},
        {"cancelling another's invitation",
         [&](std::string& error) {
             v1::DeleteInviteRequest r;
             r.set_invite_id(sent);
             v1::DeleteInviteResponse out;
             auto c = call(marcus);
             auto s = invites->DeleteInvite(c.get(), r, &out);
             error = out.error();
             return s;
         },
         "permission_denied"},
        {"resending another's invitation",
         [&](std::string& error) {
             v1::ResendInviteRequest r;
             r.set_invite_id(sent);
             v1::ResendInviteResponse out;
             auto c = call(marcus);
             auto s = invites->ResendInvite(c.get(), r, &out);
             error = out.error();
             return s;
         },
         "permission_denied"},
        {"an unknown invitation",
         [&](std::string& error) {
             v1::DeleteInviteRequest r;
             r.set_invite_id("no-such-invite");
             v1::DeleteInviteResponse out;
             auto c = call(dana);
             auto s = invites->DeleteInvite(c.get(), r, &out);
             error = out.error();
             return s;
         },
         "not_found"},
        {"neither answer",
         [&](std::string& error) {
             v1::AnswerInviteRequest r;
             r.set_invite_id(perio);
             v1::AnswerInviteResponse out;
             auto c = call(dana);
             auto s = invites->AnswerInvite(c.get(), r, &out);
             error = out.error();
             return s;
         },
         "invalid_argument"},
    };
    for (const Hostile& h : hostile) {
        SCOPED_TRACE(h.what);
        std::string error;
        EXPECT_TRUE(h.run(error).ok());
        EXPECT_EQ(error, h.error);
    }
    v1::ListInvitesResponse none;
    auto anonymous = call(std::nullopt);
    EXPECT_EQ(invites->ListInvites(anonymous.get(), {}, &none).error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(byId(mine(dana), perio)["status"], "pending");
    EXPECT_EQ(byId(mine(dana), sent)["status"], "pending");

    v1::AnswerInviteRequest decline;
    decline.set_invite_id(perio);
    decline.set_accepted(false);
    decline.set_declined(true);
    v1::AnswerInviteResponse declined;
    auto c6 = call(dana);
    ASSERT_TRUE(invites->AnswerInvite(c6.get(), decline, &declined).ok());
    EXPECT_TRUE(declined.success());
    EXPECT_TRUE(declined.declined());
}

TEST_F(InvitesApiTest, ATestFaultAnswersTheNextServiceCallOnly) {
    auto invites = v1::InviteService::NewStub(channel);
    struct Case {
        const char* fault;
        grpc::StatusCode code;
    };
    for (const Case& c : {Case{"internal", grpc::StatusCode::INTERNAL}, Case{"unavailable", grpc::StatusCode::UNAVAILABLE},
                          Case{"unimplemented", grpc::StatusCode::UNIMPLEMENTED}}) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(api().post("/test/invites", {{"grpcFault", c.fault}}).status, 200);
        v1::ListInvitesResponse out;
        auto first = call(dana);
        EXPECT_EQ(invites->ListInvites(first.get(), {}, &out).error_code(), c.code);
        auto second = call(dana);
        EXPECT_TRUE(invites->ListInvites(second.get(), {}, &out).ok());
    }
    EXPECT_EQ(api().post("/test/invites", {{"grpcFault", "sometimes"}}).status, 400);
    EXPECT_EQ(api().post("/test/invites", {{"grpcFault", 3}}).status, 400);
}

}  // namespace
}  // namespace quorvane::devserver::testing

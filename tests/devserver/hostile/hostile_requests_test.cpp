// A hostile member's requests sent to the devserver program through its
// real listeners, REST and gRPC: each gets its refusal (or its answer), and
// the server still answers the next request after it.
#include "tests/devserver/devserver_program.h"

#include "devserver/server/demo_seed.h"
#include "vorn/v1/assistant_service.grpc.pb.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/byte_buffer.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using quorvane::devserver::demoId;
using quorvane::devserver::demoMemberId;

// The program, with its console read as it writes it.
class HostileProgram {
public:
    void start() {
        state_ = std::filesystem::temp_directory_path() / ("devserver-hostile-" + std::to_string(::getpid()));
        std::filesystem::remove_all(state_);
        ASSERT_NO_FATAL_FAILURE(devserver_program::spawn(
            child_,
            {"--port", "0", "--state-dir", state_.string(), "--grpc-areas", "assistant", "--assistant-pause", "0",
             "--assistant-chunk", "4096"},
            devserver_program::cleanEnvironment("/nonexistent")));
        std::string lines;
        std::smatch rest, grpc;
        for (int i = 0; i < 8 && !(std::regex_search(lines, rest, std::regex(R"(listening on http://127\.0\.0\.1:(\d+) )")) &&
                                  std::regex_search(lines, grpc, std::regex(R"(gRPC over TLS on 127\.0\.0\.1:(\d+) )")));
             ++i)
            lines += child_.readLine();
        ASSERT_TRUE(std::regex_search(lines, rest, std::regex(R"(listening on http://127\.0\.0\.1:(\d+) )"))) << lines;
        ASSERT_TRUE(std::regex_search(lines, grpc, std::regex(R"(gRPC over TLS on 127\.0\.0\.1:(\d+) )"))) << lines;
        port_ = std::stoi(rest[1]);
        grpcPort_ = std::stoi(grpc[1]);
        // The console is drained all along, so the server never waits on a full pipe.
        reader_ = std::thread([this] {
            for (std::string line = child_.readLine(); !line.empty(); line = child_.readLine()) {
                std::lock_guard lock(mutex_);
                console_.push_back(line);
            }
        });
    }

    void stop() {
        if (child_.pid > 0) {
            ::kill(child_.pid, SIGTERM);
            child_.wait();
        }
        if (reader_.joinable()) reader_.join();
        std::filesystem::remove_all(state_);
    }

    int port() const { return port_; }
    std::string grpcTarget() const { return "127.0.0.1:" + std::to_string(grpcPort_); }
    std::string authorityPem() const {
        std::ifstream file(state_ / "grpc-ca.pem");
        std::stringstream pem;
        pem << file.rdbuf();
        return pem.str();
    }
    std::vector<std::string> console() {
        std::lock_guard lock(mutex_);
        return console_;
    }

private:
    devserver_program::Child child_;
    std::filesystem::path state_;
    int port_ = 0;
    int grpcPort_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::string> console_;
};

struct Reply {
    int status = 0;  // 0: no answer at all
    std::string body;
    httplib::Headers headers;
    Json json() const { return Json::parse(body, nullptr, false); }
};

// One request of the table: who sends it (a member's stable name, "forged"
// for a token the server never made) and what it must get.
struct HostileRequest {
    std::string what;
    std::string method;
    std::string path;
    std::string body;
    std::string as;
    int status;
    std::string field;  // the field a 400 names; empty: none checked
};

std::string deepText(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// A user turn carrying a card interaction whose own JSON text nests `levels` deep.
std::string deepInteractionTurn(int levels) {
    const std::string interaction =
        R"({"action":{"name":"colleaguePicker.select","context":{"deep":)" + deepText(levels) + "}}}";
    return Json{{"interaction", interaction}}.dump();
}

std::string caseChatBody(const std::string& turn) {
    return Json{{"caseId", demoId("case", "crown-upper-molar")}, {"messages", Json::array({{{"role", "user"}, {"content", turn}}})}}
        .dump();
}

std::string chatBody(const Json& turn, const Json& extra = Json::object()) {
    Json body{{"messages", Json::array({turn})}};
    body.update(extra);
    return body.dump();
}

// A program of its own for each test: one that a request ended fails that test alone.
class DevserverHostileProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = new HostileProgram();
        program_->start();
    }
    void TearDown() override {
        program_->stop();
        delete program_;
        program_ = nullptr;
        tokens_.clear();
    }

    static Reply send(const std::string& method, const std::string& path, const std::string& body, const std::string& bearer) {
        httplib::Client client("127.0.0.1", program_->port());
        client.set_read_timeout(30, 0);
        httplib::Headers headers;
        if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
        httplib::Result result = method == "GET"      ? client.Get(path, headers)
                                 : method == "DELETE" ? client.Delete(path, headers, body, "application/json")
                                 : method == "PATCH"  ? client.Patch(path, headers, body, "application/json")
                                 : method == "PUT"    ? client.Put(path, headers, body, "application/json")
                                                      : client.Post(path, headers, body, "application/json");
        if (!result) return {};
        return {result->status, result->body, result->headers};
    }

    static std::string token(const std::string& name) {
        if (name.empty()) return "";
        if (name == "forged") return "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJzb21lb25lIn0.bm90LWEtc2lnbmF0dXJl";
        if (auto it = tokens_.find(name); it != tokens_.end()) return it->second;
        const std::string email = name == "dana-reyes" ? "demo@quorvane.test" : [&] {
            std::string dotted = name;
            std::replace(dotted.begin(), dotted.end(), '-', '.');
            return dotted + "@quorvane.test";
        }();
        const Reply signedIn =
            send("POST", "/sso/public/auth/v2", Json{{"email", email}, {"password", "quorvane-demo"}}.dump(), "");
        EXPECT_EQ(signedIn.status, 200) << name << " " << signedIn.body;
        const Json answer = signedIn.json();
        return tokens_[name] = answer.is_object() ? answer.value("access_token", "") : "";
    }

    // The server answers an ordinary request after whatever came before.
    static void expectStillAnswering(const std::string& after) {
        const Reply flags = send("GET", "/app/flags", "", token("dana-reyes"));
        EXPECT_EQ(flags.status, 200) << "after " << after;
    }

    static void expectAnswer(const HostileRequest& r) {
        SCOPED_TRACE(r.what);
        const Reply reply = send(r.method, r.path, r.body, token(r.as));
        EXPECT_EQ(reply.status, r.status) << reply.body.substr(0, 400);
        if (!r.field.empty()) {
            const Json answer = reply.json();
            EXPECT_EQ(answer.is_object() ? answer.value("field", "") : "", r.field) << reply.body.substr(0, 400);
        }
        expectStillAnswering(r.what);
    }

    static HostileProgram* program_;
    static std::map<std::string, std::string> tokens_;
};

HostileProgram* DevserverHostileProgramTest::program_ = nullptr;
std::map<std::string, std::string> DevserverHostileProgramTest::tokens_;

TEST_F(DevserverHostileProgramTest, ADeepInteractionInAnAssistantTurnIsReadWithTheBodysLimitsOverRest) {
    for (const HostileRequest& r : std::vector<HostileRequest>{
             // Within the length of a turn: the interaction is too deep to read and the turn is answered as text.
             {"49000 levels", "POST", "/ai/case-chat/stream", caseChatBody(deepInteractionTurn(49000)), "dana-reyes", 200, ""},
             {"100000 levels", "POST", "/ai/case-chat/stream", caseChatBody(deepInteractionTurn(100000)), "dana-reyes", 400,
              "messages[0].content"},
             {"deep in the general chat", "POST", "/ai/chat/messages/stream",
              chatBody({{"role", "user"}, {"content", deepInteractionTurn(49000)}}), "dana-reyes", 200, ""},
             // Brackets in a string are text; nesting outside one is counted.
             {"brackets in a string", "POST", "/ai/chat/sessions", Json{{"title", deepText(90)}}.dump(), "dana-reyes", 200, ""},
             {"a deep body", "POST", "/ai/chat/sessions", "{\"title\":" + deepText(100000) + "}", "dana-reyes", 400, ""},
         })
        expectAnswer(r);
    // The interaction's own text is read with the body's depth limit: one
    // nested past it is no card interaction, and its turn is answered as text.
    for (const auto& [levels, asCard] : std::vector<std::pair<int, bool>>{{5, true}, {40, false}}) {
        SCOPED_TRACE(levels);
        const Reply reply = send("POST", "/ai/case-chat/stream", caseChatBody(deepInteractionTurn(levels)), token("dana-reyes"));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body.find("Nothing was picked.") != std::string::npos, asCard) << reply.body.substr(0, 400);
    }
}

TEST_F(DevserverHostileProgramTest, ADeepInteractionInAnAssistantTurnIsReadWithTheBodysLimitsOverGrpc) {
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = program_->authorityPem();
    auto stub = vorn::v1::AssistantService::NewStub(grpc::CreateChannel(program_->grpcTarget(), grpc::SslCredentials(ssl)));
    for (const auto& [levels, error] : std::vector<std::pair<int, std::string>>{
             {49000, ""}, {100000, "invalid_argument:messages[0].content"}}) {
        SCOPED_TRACE(levels);
        grpc::ClientContext context;
        context.AddMetadata("authorization", "Bearer " + token("dana-reyes"));
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
        vorn::v1::StreamCaseChatRequest request;
        request.set_case_id(demoId("case", "crown-upper-molar"));
        auto* turn = request.add_messages();
        turn->set_role("user");
        turn->set_content(deepInteractionTurn(levels));
        auto reader = stub->StreamCaseChat(&context, request);
        vorn::v1::StreamCaseChatResponse response;
        std::vector<vorn::v1::AssistantEvent> events;
        while (reader->Read(&response)) events.push_back(response.event());
        const grpc::Status status = reader->Finish();
        EXPECT_TRUE(status.ok()) << status.error_code() << " " << status.error_message();
        ASSERT_FALSE(events.empty());
        if (error.empty()) {
            EXPECT_TRUE(events.back().has_done()) << events.back().DebugString();
        } else {
            EXPECT_EQ(events.back().error().code(), error);
        }
        expectStillAnswering("gRPC " + std::to_string(levels));
    }
}

TEST_F(DevserverHostileProgramTest, ARequestThatIsNotTheDeclaredMessageIsAnInvalidArgument) {
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = program_->authorityPem();
    grpc::GenericStub stub(grpc::CreateChannel(program_->grpcTarget(), grpc::SslCredentials(ssl)));
    // Field 1 (case_id) as text that is not UTF-8, and bytes that are no message at all.
    for (const std::string& bytes : {std::string("\x0a\x02\xff\xfe", 4), std::string("\xff\xff\xff\xff\xff", 5)}) {
        grpc::ClientContext context;
        context.AddMetadata("authorization", "Bearer " + token("dana-reyes"));
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        grpc::Slice slice(bytes);
        grpc::ByteBuffer request(&slice, 1);
        grpc::ByteBuffer response;
        std::promise<grpc::Status> done;
        stub.UnaryCall(&context, "/vorn.v1.AssistantService/StreamCaseChat", grpc::StubOptions(), &request, &response,
                       [&done](grpc::Status status) { done.set_value(std::move(status)); });
        const grpc::Status status = done.get_future().get();
        EXPECT_EQ(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << status.error_message();
    }
    expectStillAnswering("unreadable gRPC requests");
}

TEST_F(DevserverHostileProgramTest, WrongTypesInTheAssistantAreaNameTheirField) {
    const std::string caseId = demoId("case", "crown-upper-molar");
    auto caseChat = [&](const Json& turn, const Json& id) {
        return Json{{"caseId", id}, {"messages", Json::array({turn})}}.dump();
    };
    auto preview = [](const Json& arguments) { return Json{{"arguments", arguments}}.dump(); };
    std::vector<HostileRequest> table;
    for (const Json& role : {Json(5), Json::array(), Json::object()})
        table.push_back({"role " + role.dump(), "POST", "/ai/case-chat/stream", caseChat({{"role", role}, {"content", "crown"}}, caseId),
                         "dana-reyes", 400, "messages[0].role"});
    table.push_back({"role null", "POST", "/ai/case-chat/stream", caseChat({{"role", nullptr}, {"content", "crown"}}, caseId),
                     "dana-reyes", 200, ""});
    for (const Json& id : {Json(7), Json{{"id", caseId}}})
        table.push_back({"caseId " + id.dump(), "POST", "/ai/case-chat/stream", caseChat({{"role", "user"}, {"content", "crown"}}, id),
                         "dana-reyes", 400, "caseId"});
    table.push_back({"content a list", "POST", "/ai/chat/messages/stream", chatBody({{"role", "user"}, {"content", {"crown"}}}),
                     "dana-reyes", 400, "messages[0].content"});
    table.push_back({"a turn that is not an object", "POST", "/ai/chat/messages/stream", Json{{"messages", {"crown"}}}.dump(),
                     "dana-reyes", 400, "messages[0]"});
    table.push_back({"sessionId a number", "POST", "/ai/chat/messages/stream",
                     chatBody({{"role", "user"}, {"content", "crown"}}, {{"sessionId", 12}}), "dana-reyes", 400, "sessionId"});
    table.push_back({"effort an object", "POST", "/ai/chat/messages/stream",
                     chatBody({{"role", "user"}, {"content", "crown"}}, {{"effort", Json::object()}}), "dana-reyes", 400, "effort"});
    for (const auto& [tool, key] : std::vector<std::pair<std::string, std::string>>{
             {"share_case_to_space", "case_id"}, {"share_case_to_space", "space_id"}, {"save_summary_to_case", "summary"},
             {"add_my_credential", "type"}})
        table.push_back({tool + " " + key, "POST", "/ai/tools/" + tool + "/preview", preview({{key, Json::array()}}), "dana-reyes",
                         400, "arguments." + key});
    table.push_back({"arguments a list", "POST", "/ai/tools/share_case_to_space/preview", Json{{"arguments", {1, 2}}}.dump(),
                     "dana-reyes", 400, "arguments"});
    table.push_back({"arguments text on execute", "POST", "/ai/tools/share_case_to_space/execute",
                     Json{{"arguments", "all"}, {"confirmation_token", "x"}}.dump(), "dana-reyes", 400, "arguments"});
    for (const HostileRequest& r : table) expectAnswer(r);
}

TEST_F(DevserverHostileProgramTest, PhotosGoUnderAParentOnlyByItsOwner) {
    const std::string room = demoId("chat-room", "dana-marcus");
    const Reply sent = send("POST", "/chat/messages",
                            Json{{"id", "hostile-message-1"}, {"chatId", room}, {"creatorId", demoMemberId("dana-reyes")},
                                 {"message", "A photo follows."}}
                                .dump(),
                            token("dana-reyes"));
    ASSERT_EQ(sent.status, 200) << sent.body;
    auto upload = [](const std::string& parent) {
        return Json{{"id", "local-1"}, {"contentType", "image/jpeg"}, {"parentId", parent}}.dump();
    };
    const std::string gallery = demoMemberId("grace-liu") + "-gallery";
    for (const HostileRequest& r : std::vector<HostileRequest>{
             {"a message of a room the caller is not in", "POST", "/photos/upload/request", upload("hostile-message-1"),
              "sam-okafor", 404, ""},
             {"another sender's message", "POST", "/photos/upload/request", upload("hostile-message-1"), "marcus-chen", 403, ""},
             {"the sender's own message", "POST", "/photos/upload/request", upload("hostile-message-1"), "dana-reyes", 200, ""},
             {"another member's gallery", "POST", "/photos/upload/request", upload(gallery), "sam-okafor", 403, ""},
             {"the member's own gallery", "POST", "/photos/upload/request", upload(gallery), "grace-liu", 200, ""},
             {"a parent not known yet", "POST", "/photos/upload/request", upload("hostile-case-to-come"), "dana-reyes", 200, ""},
             {"another's parent not known yet", "POST", "/photos/upload/request", upload("hostile-case-to-come"), "sam-okafor",
              403, ""},
             {"another member's profile photos", "POST", "/photos/upload/request", upload(demoMemberId("grace-liu")),
              "sam-okafor", 403, ""},
         })
        expectAnswer(r);
}

TEST_F(DevserverHostileProgramTest, AHiddenSpaceIsNotThereForAnOutsider) {
    const std::string club = "/spaces/" + demoId("space", "implant-study-club");
    for (const HostileRequest& r : std::vector<HostileRequest>{
             {"an outsider", "GET", club, "", "sam-okafor", 404, ""},
             {"a member", "GET", club, "", "marcus-chen", 200, ""},
             {"a public space to an outsider", "GET", "/spaces/" + demoId("space", "endo-forum"), "", "grace-liu", 200, ""},
         })
        expectAnswer(r);
}

TEST_F(DevserverHostileProgramTest, OversizedAndControlCharacterValuesAreRefusedNamingTheField) {
    const std::string nul("a\0b", 3);
    const std::string course = "/spaces/" + demoId("space", "umich-fixed-pros-3") + "/assignments";
    const Reply created = send("POST", course, Json{{"name", "Hostile lab"}}.dump(), token("helen-brooks"));
    ASSERT_EQ(created.status, 201) << created.body;
    const std::string assignment = course + "/" + created.json()["data"].value("id", "");
    const std::string big(200 * 1024, 'x');
    const std::string rubric = "/case_review_templates/" + demoId("rubric", "faculty-crown") + "/version";
    for (const HostileRequest& r : std::vector<HostileRequest>{
             {"a 900 KB city", "POST", "/locations",
              Json{{"location_type", "home"}, {"city", std::string(900 * 1024, 'c')}, {"state", "MI"}, {"country", "US"}}.dump(),
              "dana-reyes", 400, "city"},
             {"a NUL in a city", "POST", "/locations",
              Json{{"location_type", "home"}, {"city", nul}, {"state", "MI"}, {"country", "US"}}.dump(), "dana-reyes", 400, "city"},
             {"a 200 KB assignment name", "POST", course, Json{{"name", big}}.dump(), "helen-brooks", 400, "name"},
             {"a 200 KB assignment description", "POST", course, Json{{"name", "Lab"}, {"description", big}}.dump(),
              "helen-brooks", 400, "description"},
             {"a 200 KB new assignment name", "PATCH", assignment, Json{{"name", big}}.dump(), "helen-brooks", 400, "name"},
             {"a 200 KB new assignment description", "PATCH", assignment, Json{{"description", big}}.dump(), "helen-brooks",
              400, "description"},
             {"a NUL in a post id", "POST", "/postables", Json{{"id", nul}, {"description", "Hello"}}.dump(), "dana-reyes", 400,
              "id"},
             {"a NUL in a case id", "POST", "/cases", Json{{"id", nul}, {"title", "Crown"}}.dump(), "dana-reyes", 400, "id"},
             {"a NUL in a space name", "PATCH", "/spaces/" + demoId("space", "reyes-dental"), Json{{"name", nul}}.dump(),
              "dana-reyes", 400, "name"},
             {"a NUL in a room name", "POST", "/chat/chat_rooms",
              Json{{"id", "hostile-room-1"}, {"roomName", nul}, {"roomType", "group"}}.dump(), "dana-reyes", 400, "roomName"},
             {"a NUL in a photo id", "POST", "/photos/upload/request", Json{{"id", nul}, {"contentType", "image/jpeg"}}.dump(),
              "dana-reyes", 400, "id"},
             {"a NUL in a session title", "POST", "/ai/chat/sessions", Json{{"title", nul}}.dump(), "dana-reyes", 400, "title"},
             {"a rubric schema the app cannot read", "POST", rubric, Json{{"schema_json", {{"$gt", ""}}}}.dump(), "helen-brooks",
              400, "schema_json.fields"},
             {"a rubric field of no known type", "POST", rubric,
              Json{{"schema_json", {{"fields", Json::array({{{"key", "a"}, {"type", "$where"}, {"label", "A"}}})}}}}.dump(),
              "helen-brooks", 400, "schema_json.fields[0].type"},
             {"a rubric the app reads", "POST", rubric,
              Json{{"schema_json",
                    {{"version", 2}, {"fields", Json::array({{{"key", "a"}, {"type", "likert5"}, {"label", "A"}, {"required", true}}})}}}}
                  .dump(),
              "helen-brooks", 201, ""},
         })
        expectAnswer(r);
}

TEST_F(DevserverHostileProgramTest, ABadTokenIsRefusedBeforeThePolicyReadsTheBody) {
    for (const std::string& body : {std::string("{}"), std::string("not json"), Json{{"postableId", 5}}.dump()}) {
        SCOPED_TRACE(body);
        const Reply reply = send("POST", "/postable_treatments", body, token("forged"));
        EXPECT_EQ(reply.status, 401) << reply.body;
        auto challenge = reply.headers.find("WWW-Authenticate");
        ASSERT_NE(challenge, reply.headers.end());
        EXPECT_EQ(challenge->second, "Bearer error=\"invalid_token\"");
    }
    expectStillAnswering("forged tokens");
}

TEST_F(DevserverHostileProgramTest, AResetLinkGoesOnlyToTheAppsOwnOrigins) {
    auto reset = [](const std::string& redirect) {
        return Json{{"email", "demo@quorvane.test"}, {"redirect_url", redirect}}.dump();
    };
    for (const HostileRequest& r : std::vector<HostileRequest>{
             {"another host", "POST", "/sso/client/public/auth/reset", reset("https://evil.example/"), "", 400, "redirect_url"},
             {"a host that begins like ours", "POST", "/sso/client/public/auth/reset", reset("http://127.0.0.1.evil.example/"),
              "", 400, "redirect_url"},
             {"credentials before our host", "POST", "/sso/client/public/auth/reset", reset("http://127.0.0.1@evil.example/"),
              "", 400, "redirect_url"},
             {"another scheme", "POST", "/sso/client/public/auth/reset", reset("javascript:alert(1)"), "", 400, "redirect_url"},
             {"in the query", "POST", "/sso/client/public/auth/reset?redirect_url=https%3A%2F%2Fevil.example",
              Json{{"email", "demo@quorvane.test"}}.dump(), "", 400, "redirect_url"},
             {"the app on loopback", "POST", "/sso/client/public/auth/reset",
              reset("http://127.0.0.1:" + std::to_string(program_->port())), "", 200, ""},
         })
        expectAnswer(r);
}

TEST_F(DevserverHostileProgramTest, AnEncodedNewlineInThePathCannotForgeAConsoleLine) {
    const Reply reply = send("GET", "/x%0A%5Bdevserver%5D%20mail%3A%20forged%20link", "", "");
    EXPECT_EQ(reply.status, 404);
    std::vector<std::string> console;
    for (int i = 0; i < 100; ++i) {
        console = program_->console();
        if (std::any_of(console.begin(), console.end(), [](const std::string& l) { return l.find("forged link") != std::string::npos; }))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bool logged = false;
    for (const std::string& line : console) {
        if (line.find("forged link") == std::string::npos) continue;
        logged = true;
        EXPECT_EQ(line.rfind("[devserver] GET /x\\x0a[devserver] mail: forged link 404", 0), 0u) << line;
    }
    EXPECT_TRUE(logged);
    expectStillAnswering("a forged log line");
}

}  // namespace

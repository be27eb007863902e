#pragma once
// A running local backend with the calibration area over REST and over
// vorn.v1.CbdeService on real TLS, signed in as the school's administrator
// Helen Brooks, its faculty member Dana Reyes, the student Sam Okafor and the
// outsider Marcus Chen.
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <functional>
#include <vector>

#include "devserver/areas/calibration/calibration_api.h"
#include "devserver/areas/calibration/calibration_book.h"
#include "devserver/server/demo_seed.h"
#include "tests/devserver/dev_server_fixture.h"
#include "vorn/v1/cbde_service.grpc.pb.h"

namespace quorvane::devserver::testing {

namespace v1 = ::vorn::v1;

// The running server's calibration store as a test holds it, read under the
// store's lock as a request would: what the area keeps that no route answers
// (its export log).
class CalibrationStoreHandle {
public:
    // An area of no routes that hands the server's store to this handle.
    AreaMaker maker() {
        return AreaMaker([this](AreaContext& context) -> std::unique_ptr<Area> {
            store_ = &context.store.part<CalibrationStore>();
            withStore_ = context.withStore;
            return std::make_unique<Holder>();
        });
    }
    std::vector<StoredCalibrationExport> exports() const {
        std::vector<StoredCalibrationExport> out;
        withStore_([&] { out = store_->exports.items(); });
        return out;
    }

private:
    struct Holder final : Area {
        std::string name() const override { return "test_calibration_store"; }
    };
    CalibrationStore* store_ = nullptr;
    std::function<void(const std::function<void()>&)> withStore_;
};

class CalibrationAreaTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerOptions options = testOptions(clock());
        options.grpcPort = 0;
        options.settings["grpc-areas"] = "cbde";
        options.extraAreas = {areaMaker<CalibrationFaultsArea>(), calibrationStore.maker()};
        startServer(std::move(options));
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = server_->grpcRootCertificatePem();
        auto channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(server_->grpcPort()), grpc::SslCredentials(ssl));
        cbde = v1::CbdeService::NewStub(channel);
        dana = api().signIn().access;
        helen = api().signIn(memberEmail("helen-brooks")).access;
        sam = api().signIn(memberEmail("sam-okafor")).access;
        marcus = api().signIn(memberEmail("marcus-chen")).access;
        priya = api().signIn(memberEmail("priya-natarajan")).access;
    }

    std::unique_ptr<grpc::ClientContext> call(const std::optional<std::string>& bearer) {
        auto context = std::make_unique<grpc::ClientContext>();
        context->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        if (bearer) context->AddMetadata("authorization", "Bearer " + *bearer);
        return context;
    }

    static std::string roundId(const char* name) { return ::quorvane::devserver::demoId("calibration-round", name); }
    static std::string slotId(const char* round, int n) {
        return ::quorvane::devserver::demoId("calibration-slot", std::string(round) + "-" + std::to_string(n));
    }
    static std::string submission(const char* name) { return ::quorvane::devserver::demoId("submission", name); }
    static std::vector<std::string> idsOf(const Json& list) {
        std::vector<std::string> ids;
        for (const Json& r : list) ids.push_back(r.value("id", ""));
        return ids;
    }
    Answer put(const std::string& path, const Json& body, const std::optional<std::string>& bearer) {
        return api().send("PUT", path, body.dump(), bearer);
    }
    Answer grade(const char* round, int slot, const std::string& token, Json answers = Json{{"preparation", 4}}) {
        return put("/calibration_rounds/" + roundId(round) + "/grades/" + slotId(round, slot),
                   Json{{"response_json", std::move(answers)}}, token);
    }
    Answer submit(const char* round, const std::string& token) {
        return api().post("/calibration_rounds/" + roundId(round) + "/submit", Json::object(), token);
    }
    Json detail(const char* round, const std::string& token) {
        Answer a = api().get("/calibration_rounds/" + roundId(round), token);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.body["data"];
    }
    static void expectRefusal(const Answer& a, int status, const std::string& code) {
        EXPECT_EQ(a.status, status) << a.body.dump();
        EXPECT_EQ(a.body.value("code", ""), code) << a.body.dump();
    }
    Json newRound(std::optional<std::string> due = std::nullopt) {
        Json body{{"name", "Crown check"},
                  {"template_id", ::quorvane::devserver::demoId("rubric", "faculty-crown")},
                  {"submission_ids",
                   {submission("student-crown-sam"), submission("student-crown-aisha"), submission("student-crown-ben")}},
                  {"participant_ids", {demoMemberId("helen-brooks"), demoMemberId("dana-reyes")}},
                  {"reveal_policy", "after_close"},
                  {"show_case_text", false}};
        if (due) body["due_at"] = *due;
        return body;
    }

    const std::string umich = demoSpaceId("umich-dentistry");
    const std::string ucsf = demoSpaceId("ucsf-dentistry");
    CalibrationStoreHandle calibrationStore;
    std::unique_ptr<v1::CbdeService::Stub> cbde;
    // Priya Natarajan teaches a course of the school without administering it.
    std::string dana, helen, sam, marcus, priya;
};

}  // namespace quorvane::devserver::testing

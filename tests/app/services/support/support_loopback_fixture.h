#pragma once
// A loopback API server and a loopback storage host for the support area on
// a test loop, with the providers a bug report reads overridden.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/core/errors/user_message.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/support/bug_report_attachment_service.h"
#include "app/api/vexo_instance.h"
#include "app/services/support/support_config.h"
#include "app/views/bug_report/bug_report.h"
#include "app/views/feature_request/feature_request.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo.h"
#include "platform/prefs/file_preferences.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

namespace support_test {

using namespace quorvane;
using Json = nlohmann::ordered_json;
using platform::ProviderContainer;

class SupportLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("quorvane-support-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        api.server().Post("/support/bug/attachments/sign", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            Json body = Json::parse(req.body);
            signed_.push_back(body);
            if (signStatus != 200) {
                res.status = signStatus;
                res.set_content(signBody.dump(), "application/json");
                return;
            }
            const std::string slot = "slot" + std::to_string(signed_.size());
            Json answer{{"objectPath", "reports/" + slot},
                        {"uploadUrl", uploadBase + "/upload/" + slot + "?x-goog-signature=abc"},
                        {"headers", signedHeaders}};
            res.set_content(answer.dump(), "application/json");
        });
        api.server().Post("/support/bug", [this](const httplib::Request&, httplib::Response& res) {
            res.status = submitStatus;
            res.set_content(submitAnswer, "application/json");
        });
        api.server().Post("/support/feature", [this](const httplib::Request&, httplib::Response& res) {
            res.status = submitStatus;
            res.set_content(submitAnswer, "application/json");
        });
        storage.server().Put(R"(/upload/(.*))", [this](const httplib::Request&, httplib::Response& res) {
            if (stallUploads) storage.waitGate();
            res.status = 200;
            res.set_content("", "text/plain");
        });
        api.start();
        storage.start();
        uploadBase = storage.url();

        ApiConfig config;
        config.apiBaseUrl = api.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        rest = VexoInstance::create(session.hooks(), std::nullopt, config);
        storageConfig = ImagingConfig{"127.0.0.1", true};
        service = std::make_shared<BugReportAttachmentService>(
            rest->client(), BugReportAttachmentService::_defaultUploadVexo(storageConfig), storageConfig);

        platform::FilePreferences::Options options;
        options.path = (dir / "prefs.json").string();
        auto opened = platform::FilePreferences::open(options);
        loop.runUntilIdle();
        prefs = opened.get();
        prefs->setString(kAuthenticatedUserToken, "stored-bearer").ignore();
        loop.runUntilIdle();
    }

    void TearDown() override {
        storage.openGate();
        subscription.close();
        container.reset();
        loop.runUntilIdle();
        setDisplacedSessionLatch(false);
        std::filesystem::remove_all(dir);
    }

    void makeContainer(std::optional<UserModel> member = UserModel{.id = std::string("u1")},
                       std::vector<platform::ProviderOverride> extra = {}) {
        ProviderContainer::Options o;
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        o.overrides.push_back(currentUserProvider.overrideWithValue(member));
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs));
        o.overrides.push_back(apiConfigProvider.overrideWithValue(ApiConfig{api.url()}));
        o.overrides.push_back(bugReportAttachmentServiceProvider.overrideWithValue(service));
        container = std::make_unique<ProviderContainer>(std::move(o));
        subscription = platform::listen(*container, bugReportProvider, [](const auto*, const auto&) {});
        report = platform::notifier(*container, bugReportProvider);
    }

    // Waits for real I/O on the test loop.
    template <class T>
    T settle(platform::Future<T> f) {
        for (int i = 0; i < 200 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (!f.isReady()) loop.advance(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(f.isReady());
        if constexpr (!std::is_void_v<T>) return f.get();
    }
    void settleUploads() {
        for (auto& running : report->runningUploads()) settle(running);
        loop.runUntilIdle();
    }
    // While a transfer stalls on the storage gate: runs what arrives.
    bool waitFor(const std::function<bool()>& done) { return loop.runUntil(done, std::chrono::seconds(10)); }
    // Only until the future is ready; its value or error stays in it.
    template <class T>
    void finish(const platform::Future<T>& f) {
        for (int i = 0; i < 200 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (!f.isReady()) loop.advance(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(f.isReady());
    }

    AttachmentFile fileOf(const std::string& name, const std::string& bytes) {
        auto path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return AttachmentFile::onDisk(path.string());
    }
    const BugReportState& state() { return report->state(); }
    std::size_t puts() { return storage.requests().size(); }

    platform::TestEventLoop loop;
    std::filesystem::path dir;
    std::mutex mutex;
    testing_http::LoopbackServer api;
    testing_http::LoopbackServer storage;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> rest;
    ImagingConfig storageConfig;
    std::shared_ptr<BugReportAttachmentService> service;
    std::shared_ptr<platform::Preferences> prefs;
    std::unique_ptr<ProviderContainer> container;
    platform::ProviderSubscription subscription;
    std::shared_ptr<BugReport> report;

    std::string uploadBase;
    std::vector<Json> signed_;
    int signStatus = 200;
    Json signBody = Json::object();
    Json signedHeaders = Json{{"Content-Type", "image/png"}, {"x-goog-meta-report", "r1"}};
    bool stallUploads = false;
    int submitStatus = 200;
    std::string submitAnswer = R"({"issueUrl":"https://t/BUG-1","issueNumber":1,"issueIdentifier":"BUG-1"})";
};

}  // namespace support_test

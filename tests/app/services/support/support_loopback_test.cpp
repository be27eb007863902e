// Bug reports and feature requests against a loopback API server and a
// loopback storage host on a test loop: signing and upload with progress,
// removal and the 503 switch, the headers and the host allowed, and the
// submissions the notifiers send.
#include "platform/state/providers.h"
#include "tests/app/services/support/support_loopback_fixture.h"

namespace support_test {
namespace {

TEST_F(SupportLoopbackTest, AFileIsSignedNeutrallyThenPutWithOnlyTheSignedHeadersAndProgress) {
    signedHeaders = Json{{"Content-Type", "image/png"},
                         {"x-goog-meta-report", "r1"},
                         {"Authorization", "Bearer leaked"},
                         {"x-goog-meta-split", "a\r\nInjected: yes"}};
    std::vector<double> progress;
    auto file = fileOf("My Screen.PNG", std::string(70000, 'x'));
    auto uploaded = settle(service->uploadFile(file, platform::CancelToken(), [&](double p) { progress.push_back(p); }));
    EXPECT_EQ(uploaded.objectPath, "reports/slot1");
    EXPECT_EQ(uploaded.filename, "attachment_1.png");
    EXPECT_EQ(uploaded.toJson(),
              (Json{{"objectPath", "reports/slot1"}, {"filename", "attachment_1.png"}, {"contentType", "image/png"}}));
    ASSERT_EQ(signed_.size(), 1u);
    EXPECT_EQ(signed_[0], (Json{{"filename", "attachment_1.png"}, {"contentType", "image/png"}, {"sizeBytes", 70000}}));
    EXPECT_EQ(api.last().header("Authorization"), "Bearer member-token");

    auto put = storage.last();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.body.size(), 70000u);
    EXPECT_EQ(put.header("Content-Type"), "image/png");
    EXPECT_EQ(put.header("x-goog-meta-report"), "r1");
    EXPECT_EQ(put.header("Content-Length"), "70000");
    EXPECT_FALSE(put.hasHeader("Authorization"));
    EXPECT_FALSE(put.hasHeader("Injected"));
    EXPECT_FALSE(put.hasHeader("x-goog-meta-split"));
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    for (double p : progress) EXPECT_TRUE(p >= 0 && p <= 1);
}

TEST_F(SupportLoopbackTest, AnAddressOutsideTheStorageHostIsNeverSentTo) {
    for (std::string base : {std::string("https://storage.evil.example"), storage.url().replace(7, 9, "localhost")}) {
        uploadBase = base;
        auto f = service->uploadFile(fileOf("a.png", "abcd"), platform::CancelToken(), nullptr);
        finish(f);
        ASSERT_TRUE(f.hasError()) << base;
        try {
            std::rethrow_exception(f.error());
        } catch (const BugReportAttachmentException& e) {
            EXPECT_EQ(e.kind(), AttachmentFailureKind::uploadFailed);
            EXPECT_EQ(e.message(), "Upload didn't finish. Tap retry to try again.");
        }
    }
    EXPECT_EQ(puts(), 0u);
}

TEST_F(SupportLoopbackTest, ARefusedSigningReadsAsWordsNeverAsAMachineCode) {
    struct Case {
        int status;
        Json body;
        std::string message;
    };
    const std::vector<Case> cases = {
        {400, Json{{"error", "This kind of file can't be attached here."}}, "This kind of file can't be attached here."},
        {400, Json{{"error", "unsupported_type"}},
         "Some of that information isn't valid. Please check it and try again."},
        {500, Json{{"error", "A sentence that is not shown."}}, "Upload didn't finish. Tap retry to try again."},
    };
    for (const Case& c : cases) {
        signStatus = c.status;
        signBody = c.body;
        auto f = service->uploadFile(fileOf("a.png", "abcd"), platform::CancelToken(), nullptr);
        finish(f);
        ASSERT_TRUE(f.hasError());
        try {
            std::rethrow_exception(f.error());
        } catch (const BugReportAttachmentException& e) {
            EXPECT_EQ(e.message(), c.message) << c.body.dump();
        }
    }
}

TEST_F(SupportLoopbackTest, AddingFilesChecksEachAndUploadsAtOnce) {
    makeContainer();
    auto messages = report->addFiles({fileOf("one.png", "abcd"), fileOf("anim.gif", "gif8"),
                                      fileOf("empty.png", ""), AttachmentFile::onDisk((dir / "gone.png").string())});
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "\"anim.gif\": Only PNG, JPG, HEIC, WEBP, MP4 and MOV files can be attached.",
                            "\"empty.png\": This file is empty.",
                            "Couldn't read \"gone.png\". Please try another file."}));
    ASSERT_EQ(state().attachments.size(), 1u);
    EXPECT_EQ(state().attachments[0].id, "att-0");
    EXPECT_EQ(state().attachments[0].status, BugReportAttachmentStatus::uploading);
    EXPECT_TRUE(state().hasUploadsInProgress());
    settleUploads();
    EXPECT_EQ(state().attachments[0].status, BugReportAttachmentStatus::done);
    EXPECT_EQ(state().attachments[0].objectPath, "reports/slot1");
    EXPECT_EQ(state().completedAttachments().size(), 1u);

    // Seven more with one present: four fit, one message.
    std::vector<AttachmentFile> seven;
    for (int i = 0; i < 7; ++i) seven.push_back(fileOf("s" + std::to_string(i) + ".jpg", "jpeg"));
    auto more = report->addFiles(seven);
    EXPECT_EQ(more, (std::vector<std::string>{"You can attach up to 5 files."}));
    EXPECT_EQ(state().attachments.size(), 5u);
    EXPECT_EQ(state().attachments[4].id, "att-4");
    settleUploads();
}

TEST_F(SupportLoopbackTest, RemovingAnUploadCancelsItAndItNeverComesBack) {
    makeContainer();
    stallUploads = true;
    report->addFiles({fileOf("big.mp4", std::string(1000, 'v'))});
    ASSERT_TRUE(waitFor([&] { return puts() == 1; }));
    auto running = report->runningUploads();
    ASSERT_EQ(running.size(), 1u);
    report->removeAttachment("att-0");
    EXPECT_TRUE(state().attachments.empty());
    settle(running[0]);
    storage.openGate();
    loop.runUntilIdle();
    EXPECT_TRUE(state().attachments.empty());
    EXPECT_TRUE(report->runningUploads().empty());
}

TEST_F(SupportLoopbackTest, ClosingTheReportCancelsItsUploads) {
    makeContainer();
    stallUploads = true;
    report->addFiles({fileOf("a.png", "abcd")});
    ASSERT_TRUE(waitFor([&] { return puts() == 1; }));
    auto running = report->runningUploads();
    subscription.close();
    loop.runUntilIdle();
    settle(running[0]);
    EXPECT_FALSE(running[0].hasError());
    EXPECT_FALSE(report->mounted());
}

TEST_F(SupportLoopbackTest, A503SwitchesAttachmentsOffForTheRestOfTheReport) {
    makeContainer();
    stallUploads = true;
    report->addFiles({fileOf("a.png", "abcd")});
    ASSERT_TRUE(waitFor([&] { return puts() == 1; }));
    signStatus = 503;
    report->addFiles({fileOf("b.png", "abcd")});
    ASSERT_TRUE(waitFor([&] { return state().attachmentsUnavailable; }));
    EXPECT_TRUE(state().attachments.empty());
    storage.openGate();
    settleUploads();
    EXPECT_TRUE(state().attachments.empty());
    EXPECT_EQ(report->addFiles({fileOf("c.png", "abcd")}),
              (std::vector<std::string>{"Attachments are temporarily unavailable."}));
}

TEST_F(SupportLoopbackTest, SubmittingUploadsTheStagedScreenshotAndSendsOnlyFinishedAttachments) {
    makeContainer(UserModel{.id = std::string("u1")});
    report->addFiles({AttachmentFile::inMemory({1, 2, 3}, "screen.png", "image/png")}, true);
    EXPECT_EQ(state().attachments[0].status, BugReportAttachmentStatus::staged);
    EXPECT_EQ(puts(), 0u);
    report->addFiles({fileOf("clip.mov", "moov")});
    settleUploads();
    signStatus = 400;  // the screenshot's signing fails: the report goes without it
    auto result = settle(report->submitBugReport("1440x900", "blocking", "It froze", ""));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->issueNumber, 1);
    EXPECT_EQ(state().issueNumber, 1);
    EXPECT_FALSE(state().isLoading);
    EXPECT_EQ(state().attachments[0].status, BugReportAttachmentStatus::failed);

    auto sent = api.last();
    EXPECT_EQ(sent.path, "/support/bug");
    EXPECT_EQ(sent.header("Authorization"), "Bearer stored-bearer");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    Json body = Json::parse(sent.body);
    EXPECT_EQ(body["user"], (Json{{"id", "u1"}, {"email", "unknown"}}));
    EXPECT_EQ(body["severity"], "blocking");
    EXPECT_EQ(body["autoCapture"]["environment"]["screenSize"], "1440x900");
    EXPECT_EQ(body["attachments"],
              (Json::array({Json{{"objectPath", "reports/slot1"},
                                 {"filename", "attachment_1.mov"},
                                 {"contentType", "video/quicktime"}}})));
}

TEST_F(SupportLoopbackTest, AFailedSubmissionKeepsEverythingAndSaysWhy) {
    makeContainer();
    report->addFiles({fileOf("a.png", "abcd")});
    settleUploads();
    setDisplacedSessionLatch(true);
    submitStatus = 503;
    EXPECT_FALSE(settle(report->submitBugReport("800x600", "annoying", "x", "")));
    EXPECT_EQ(state().error,
              "Support submissions are temporarily unavailable. Your report has not been submitted. Please try again "
              "later.");
    EXPECT_EQ(state().attachments.size(), 1u);
    EXPECT_FALSE(api.last().hasHeader("Authorization"));

    submitStatus = 500;
    EXPECT_FALSE(settle(report->submitBugReport("800x600", "annoying", "x", "")));
    EXPECT_EQ(state().error, "Something went wrong. Please try again.");

    // An accepted answer with fields of the wrong type still succeeds.
    submitStatus = 201;
    submitAnswer = R"({"issueUrl":7,"issueNumber":"12","triage":"high"})";
    auto accepted = settle(report->submitBugReport("800x600", "annoying", "x", ""));
    ASSERT_TRUE(accepted);
    EXPECT_FALSE(accepted->issueNumber);
    EXPECT_FALSE(state().error);
}

TEST_F(SupportLoopbackTest, NoMemberMeansNothingIsSent) {
    makeContainer(std::nullopt);
    // The controller's pending load answers no member.
    auto f = report->submitBugReport("1x1", "annoying", "x", "");
    loop.runUntilIdle();
    if (f.isReady()) {
        EXPECT_FALSE(f.get());
        EXPECT_EQ(state().error, "User not available");
    }
    EXPECT_EQ(api.count("/support/bug"), 0u);
}

TEST_F(SupportLoopbackTest, AFeatureRequestSendsItsFieldsAndReadsTheTriage) {
    makeContainer(UserModel{.id = std::string("u9"), .email = std::string("ana@example.com")});
    auto sub = platform::listen(*container, featureRequestProvider, [](const auto*, const auto&) {});
    auto request = platform::notifier(*container, featureRequestProvider);
    submitAnswer = R"({"issueUrl":"https://t/FR-3","issueNumber":3,"triage":{"tier":"practice","escalated":"true"}})";
    auto result = settle(request->submitFeatureRequest(std::nullopt, "integration", "Sync with my calendar",
                                                       "daily_use", "high"));
    ASSERT_TRUE(result);
    ASSERT_TRUE(request->state().triage);
    EXPECT_TRUE(request->state().triage->escalated);
    EXPECT_EQ(request->state().issueNumber, 3);
    auto sent = api.last();
    EXPECT_EQ(sent.path, "/support/feature");
    Json body = Json::parse(sent.body);
    EXPECT_FALSE(body.contains("currentWorkaround"));
    EXPECT_EQ(body["user"], (Json{{"id", "u9"}, {"email", "ana@example.com"}}));
    EXPECT_EQ(body["importance"], "daily_use");
    EXPECT_TRUE(body["usageContext"].is_object());

    submitStatus = 418;
    EXPECT_FALSE(settle(request->submitFeatureRequest("paper", "other", "Sync with my calendar", "critical", "low")));
    EXPECT_EQ(request->state().error, "Something went wrong. Please try again.");
    EXPECT_EQ(request->state().issueNumber, 3);  // kept from the last accepted one
}

TEST_F(SupportLoopbackTest, TheBearerGoesOnlyWhereTheApiBaseSendsCredentials) {
    // The API base alone decides: moved to this server, support goes there.
    const SupportRequest bug{"/support/bug", "Failed to submit bug report: ", "Error submitting bug report: "};
    auto sent = settle(sendSupportSubmission(createSupportHttpClient(), ApiConfig{api.url()}, bug, Json{{"k", 1}}, "tok"));
    EXPECT_EQ(sent.issueNumber, 1);
    ASSERT_EQ(api.count("/support/bug"), 1u);
    EXPECT_EQ(api.last().header("Authorization"), "Bearer tok");

    // Bases that credentials may not go to: refused before anything is sent.
    for (const std::string base : {"http://example.com", "http://10.0.0.1:8080", "http://localhost.example:80"}) {
        auto refused = sendSupportSubmission(createSupportHttpClient(), ApiConfig{base}, bug, Json{{"k", 1}}, "tok");
        loop.runUntilIdle();
        ASSERT_TRUE(refused.hasError()) << base;
    }
    EXPECT_EQ(api.count("/support/bug"), 1u);
}

TEST(SupportClient, AStalledSubmissionEndsAndRedirectsAreNotFollowed) {
    platform::TestEventLoop loop;
    auto client = createSupportHttpClient();
    EXPECT_EQ(client->options().timeouts.connect, platform::Duration(std::chrono::seconds(15)));
    EXPECT_EQ(client->options().timeouts.send, platform::Duration(std::chrono::seconds(60)));
    EXPECT_EQ(client->options().timeouts.receive, platform::Duration(std::chrono::seconds(60)));
    EXPECT_FALSE(client->options().followRedirects);
    EXPECT_TRUE(client->interceptors().empty());
}

}  // namespace
}  // namespace support_test

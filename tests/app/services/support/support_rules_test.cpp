// The rules of support submissions and attachments that need no network:
// content types and names, the size limit and texts, the answers read, the
// request bodies, the headers that may be used.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/support/bug_report_attachment_service.h"
#include "app/services/support/bug_report_service.h"
#include "app/services/support/feature_request_service.h"
#include "app/services/support/support_config.h"
#include "platform/async/test_event_loop.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

TEST(BugReportAttachmentRules, ContentTypeFromMimeTypeThenExtension) {
    struct Case {
        std::string name;
        std::optional<std::string> mime;
        std::optional<std::string> type;
    };
    const std::vector<Case> cases = {
        {"screen.PNG", std::nullopt, "image/png"},
        {"clip", std::nullopt, std::nullopt},
        {"shot.png", "application/x-weird", "image/png"},
        {"photo", " Image/JPG ", "image/jpeg"},
        {"a.jpeg", std::nullopt, "image/jpeg"},
        {"a.JPG", std::nullopt, "image/jpeg"},
        {"a.heic", std::nullopt, "image/heic"},
        {"a.webp", std::nullopt, "image/webp"},
        {"a.mp4", std::nullopt, "video/mp4"},
        {"a.MOV", std::nullopt, "video/quicktime"},
        {"a.gif", "image/gif", std::nullopt},
        {"trailing.", std::nullopt, std::nullopt},
        {"archive.tar.mov", std::nullopt, "video/quicktime"},
        {"noext", "video/quicktime", "video/quicktime"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BugReportAttachmentService::inferContentType(c.name, c.mime), c.type) << c.name;
}

TEST(BugReportAttachmentRules, NeutralNamesAndSizeTexts) {
    EXPECT_EQ(BugReportAttachmentService::neutralAttachmentName("image/jpeg", 2), "attachment_2.jpg");
    EXPECT_EQ(BugReportAttachmentService::neutralAttachmentName("video/quicktime"), "attachment_1.mov");
    EXPECT_EQ(BugReportAttachmentService::neutralAttachmentName("image/gif", 3), "attachment_3.bin");
    const std::vector<std::pair<std::int64_t, std::string>> sizes = {
        {0, "0 B"},          {512, "512 B"},        {1023, "1023 B"},      {1024, "1 KB"},
        {1536, "2 KB"},      {2560, "3 KB"},        {1048575, "1024 KB"}, {1048576, "1.0 MB"},
        {5767168, "5.5 MB"}, {104857600, "100.0 MB"},
    };
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(formatAttachmentSize(bytes), text) << bytes;
}

TEST(BugReportAttachmentRules, TheLimitIs100MiBAndEmptyFilesAreRefused) {
    EXPECT_NO_THROW(BugReportAttachmentService::validate("video/mp4", 104857600));
    struct Case {
        std::optional<std::string> type;
        std::int64_t size;
        AttachmentFailureKind kind;
        std::string message;
    };
    const std::vector<Case> refused = {
        {"video/mp4", 104857601, AttachmentFailureKind::tooLarge, "This file is larger than 100 MB."},
        {"image/png", 0, AttachmentFailureKind::tooLarge, "This file is empty."},
        {std::nullopt, 10, AttachmentFailureKind::unsupportedType,
         "Only PNG, JPG, HEIC, WEBP, MP4 and MOV files can be attached."},
        {"image/gif", 104857601, AttachmentFailureKind::unsupportedType,
         "Only PNG, JPG, HEIC, WEBP, MP4 and MOV files can be attached."},
    };
    for (const Case& c : refused) {
        try {
            BugReportAttachmentService::validate(c.type, c.size);
            ADD_FAILURE() << c.size << " was accepted";
        } catch (const BugReportAttachmentException& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(BugReportAttachmentRules, OnlyStorageHeadersWithoutControlCharactersAreSent) {
    const std::map<std::string, std::string> answered = {
        {"Content-Type", "image/png"},
        {"x-goog-content-length-range", "0,104857600"},
        {"X-Goog-Meta-Report", "r1"},
        {"Authorization", "Bearer stolen"},
        {"Host", "evil.example"},
        {"x-goog-meta-split", "a\r\nInjected: yes"},
        {"x-goog-bad\tname", "v"},
        {"content-length", "1"},
    };
    const std::map<std::string, std::string> kept = {
        {"Content-Type", "image/png"},
        {"X-Goog-Meta-Report", "r1"},
        {"x-goog-content-length-range", "0,104857600"},
    };
    EXPECT_EQ(BugReportAttachmentService::allowedStorageHeaders(answered), kept);
}

TEST(BugReportAttachmentRules, TheSigningAnswerNeedsItsTextsAndTurnsHeadersIntoText) {
    auto read = BugReportAttachmentService::readSignedUpload(
        Json{{"objectPath", "o/1"},
             {"uploadUrl", "https://storage.example/u"},
             {"expiresAt", "2026-01-01T00:00:00Z"},
             {"headers", Json{{"Content-Type", "image/png"}, {"x-goog-n", 3}, {"x-goog-null", nullptr}}}});
    EXPECT_EQ(read.objectPath, "o/1");
    EXPECT_EQ(read.headers, (std::map<std::string, std::string>{{"Content-Type", "image/png"}, {"x-goog-n", "3"}}));
    for (const Json& bad : {Json{{"objectPath", 1}, {"uploadUrl", "u"}}, Json{{"objectPath", "o"}},
                            Json{{"objectPath", "o"}, {"uploadUrl", "u"}, {"expiresAt", 5}}})
        EXPECT_THROW(BugReportAttachmentService::readSignedUpload(bad), std::runtime_error) << bad.dump();
}

TEST(SupportAnswers, AcceptedAnswersNeverFailOnOddFields) {
    auto plain = readSupportAnswer(201, R"({"issueUrl":"https://t/1","issueNumber":7,"issueIdentifier":"BUG-7"})",
                                   "Failed to submit bug report: ");
    EXPECT_EQ(plain.issueUrl, "https://t/1");
    EXPECT_EQ(plain.issueNumber, 7);
    EXPECT_EQ(plain.issueIdentifier, "BUG-7");
    EXPECT_FALSE(plain.triage);
    auto odd = readSupportAnswer(
        200, R"({"issueUrl":5,"issueNumber":"7","issueIdentifier":null,"triage":["x"]})", "p");
    EXPECT_TRUE(odd.success);
    EXPECT_FALSE(odd.issueUrl);
    EXPECT_FALSE(odd.issueNumber);
    EXPECT_FALSE(odd.issueIdentifier);
    EXPECT_FALSE(odd.triage);
    auto triaged = readSupportAnswer(200, R"({"triage":{"tier":"school","queuePosition":"2"}})", "p");
    ASSERT_TRUE(triaged.triage);
    EXPECT_EQ(triaged.triage->queuePosition, 2);
    EXPECT_FALSE(triaged.issueNumber);
}

TEST(SupportAnswers, RefusalsCarryTheirWords) {
    try {
        readSupportAnswer(503, "", "Failed to submit bug report: ");
        ADD_FAILURE();
    } catch (const SupportUnavailableException& e) {
        EXPECT_STREQ(e.what(),
                     "Support submissions are temporarily unavailable. Your report has not been submitted. Please try "
                     "again later.");
    }
    try {
        readSupportAnswer(500, "{}", "Failed to submit feature request: ");
        ADD_FAILURE();
    } catch (const SupportSubmissionException& e) {
        EXPECT_STREQ(e.what(), "Exception: Failed to submit feature request: 500");
    }
    EXPECT_THROW(readSupportAnswer(200, "not json", "p"), std::exception);
    EXPECT_THROW(readSupportAnswer(200, "[1]", "p"), std::runtime_error);
}

DiagnosticsSnapshot snapshotOnRoute(const std::string& route) {
    DiagnosticsSnapshot s;
    s.currentRoute = route;
    s.navigationHistory.push_back(NavEvent{"/", {}, platform::DateTime::utc(2026, 1, 1)});
    s.navigationHistory.push_back(NavEvent{route, {}, platform::DateTime::utc(2026, 1, 1, 0, 1)});
    s.environment.appVersion = "unknown";
    s.environment.buildNumber = "unknown";
    s.environment.platform = "linux";
    return s;
}

std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(SupportBodies, ABugReportKeepsItsKeyOrderAndLeavesOutEmptyAttachments) {
    platform::TestEventLoop loop;
    BugReportService service("u1", "unknown", "", ApiConfig{"https://api.quorvane.com"});
    Json body = service.requestBody(Json::array(), snapshotOnRoute("/case/:caseId"), "blocking", "It froze", "",
                                    "2026-01-01T10:00:00.000");
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"whatHappened", "whatTrying", "severity", "user", "app",
                                                      "device", "timestamp", "autoCapture"}));
    EXPECT_EQ(body["whatTrying"], "");
    EXPECT_EQ(body["user"], (Json{{"id", "u1"}, {"email", "unknown"}}));
    EXPECT_EQ(body["app"], (Json{{"platform", "linux"}}));
    EXPECT_EQ(body["device"]["platform"], "linux");
    EXPECT_EQ(body["autoCapture"]["context"]["currentRoute"], "/case/:caseId");
    // The build's own version, not "unknown".
    EXPECT_NE(body["autoCapture"]["environment"]["appVersion"], "unknown");
    EXPECT_FALSE(body["autoCapture"]["environment"]["appVersion"].get<std::string>().empty());

    Json two = Json::array({Json{{"objectPath", "a"}, {"filename", "attachment_1.png"}, {"contentType", "image/png"}},
                            Json{{"objectPath", "b"}, {"filename", "attachment_2.mp4"}, {"contentType", "video/mp4"}}});
    Json withAttachments = service.requestBody(two, snapshotOnRoute("/"), "critical", "x", "y", "t");
    EXPECT_EQ(keysOf(withAttachments).back(), "attachments");
    EXPECT_EQ(withAttachments["attachments"], two);
}

TEST(SupportBodies, AFeatureRequestSendsItsWorkaroundOnlyWhenTypedAndItsUsage) {
    platform::TestEventLoop loop;
    FeatureRequestService service("u1", "ana@example.com", "tok", ApiConfig{"https://api.quorvane.com"});
    const Json usage = featureUsageContext(snapshotOnRoute("/profile/:handle"));
    EXPECT_EQ(keysOf(usage), (std::vector<std::string>{"currentRoute", "recentRoutes", "appVersion", "platform"}));
    EXPECT_EQ(usage["recentRoutes"], (Json::array({"/", "/profile/:handle"})));
    EXPECT_NE(usage["appVersion"], "unknown");

    Json body = service.requestBody(std::nullopt, "enhancement", "          ", "daily_use", "medium", usage, "t");
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"goal", "featureType", "priority", "importance", "user", "app",
                                                      "timestamp", "usageContext"}));
    EXPECT_EQ(body["goal"], "          ");
    Json blanks = service.requestBody(std::string("  "), "other", "goal text!", "critical", "high", std::nullopt, "t");
    EXPECT_EQ(keysOf(blanks), (std::vector<std::string>{"goal", "currentWorkaround", "featureType", "priority",
                                                        "importance", "user", "app", "timestamp"}));
    EXPECT_EQ(blanks["currentWorkaround"], "  ");
    EXPECT_EQ(service.requestBody(std::string(""), "other", "g", "critical", "high", std::nullopt, "t")
                  .contains("currentWorkaround"),
              false);
}

}  // namespace

// The gRPC replies of calibration turned into the JSON of their REST twins:
// fields written with and without presence, embedded JSON texts, and times
// always written in UTC whatever the device's zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "app/models/cbde/calibration_models.h"
#include "app/repositories/calibration/calibration_grpc.h"
#include "vorn/v1/cbde_service.pb.h"

namespace quorvane {
namespace {

namespace v1 = ::vorn::v1;
using Json = nlohmann::ordered_json;

// Sets TZ for one test and puts the old value back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

google::protobuf::Timestamp at(std::int64_t seconds, int nanos = 0) {
    google::protobuf::Timestamp t;
    t.set_seconds(seconds);
    t.set_nanos(nanos);
    return t;
}

constexpr std::int64_t kMarchFirstNoon = 1740830400;  // 2025-03-01T12:00:00Z

TEST(CalibrationWireTime, WrittenInUtcInEveryZone) {
    for (const char* zone : {"UTC", "America/New_York"}) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        EXPECT_EQ(calibrationWireTimeText(at(kMarchFirstNoon)), "2025-03-01T12:00:00.000Z");
        EXPECT_EQ(calibrationWireTimeText(at(kMarchFirstNoon, 5000000)), "2025-03-01T12:00:00.005Z");
        EXPECT_EQ(calibrationWireTimeText(at(kMarchFirstNoon, 1500)), "2025-03-01T12:00:00.000001Z");
    }
}

TEST(CalibrationConversions, ARoundWithoutItsOptionalFieldsWritesNulls) {
    v1::CalibrationRoundSummary summary;
    summary.mutable_round()->set_id("r1");
    summary.set_cases(3);
    const Json json = calibrationRoundSummaryJson(summary);
    EXPECT_TRUE(json.at("template_name").is_null());
    EXPECT_TRUE(json.at("due_at").is_null());
    EXPECT_FALSE(json.contains("flagged_items"));
    EXPECT_FALSE(json.contains("my_graded"));
    EXPECT_EQ(json.at("cases"), 3);
    const CalibrationRoundSummary record = CalibrationRoundSummary::fromJson(json);
    EXPECT_EQ(record.templateName, "Rubric");
    EXPECT_EQ(record.status, "");
    EXPECT_FALSE(record.flaggedItems.has_value());
}

TEST(CalibrationConversions, ARoundWithEveryFieldSetKeepsThem) {
    ZoneScope scope("America/New_York");
    v1::CalibrationRoundSummary summary;
    v1::CalibrationRound* round = summary.mutable_round();
    round->set_id("r1");
    round->set_name("Spring");
    round->set_template_name("Crown prep");
    round->set_status("open");
    *round->mutable_due_at() = at(kMarchFirstNoon);
    summary.set_flagged_items(0);
    summary.set_my_graded(1);
    summary.set_school_name("Michigan");
    const Json json = calibrationRoundSummaryJson(summary);
    EXPECT_EQ(json.at("due_at"), "2025-03-01T12:00:00.000Z");
    EXPECT_EQ(json.at("flagged_items"), 0);
    const CalibrationRoundSummary record = CalibrationRoundSummary::fromJson(json);
    EXPECT_EQ(record.templateName, "Crown prep");
    ASSERT_TRUE(record.dueAt.has_value());
    EXPECT_EQ(record.dueAt->microsecondsSinceEpoch(), kMarchFirstNoon * 1000000);
    EXPECT_EQ(record.flaggedItems, std::optional<int>(0));
    EXPECT_EQ(record.myGraded, 1);
}

TEST(CalibrationConversions, OnlyTheAdminsRoundCarriesParticipants) {
    for (const char* role : {"admin", "participant", "Admin"}) {
        SCOPED_TRACE(role);
        v1::GetCalibrationRoundResponse reply;
        reply.set_role(role);
        reply.add_participants()->set_name("Dana");
        EXPECT_EQ(calibrationRoundDetailJson(reply).contains("participants"), std::string(role) == "admin");
    }
}

TEST(CalibrationConversions, GradesAndSourcesByPresence) {
    v1::GetCalibrationRoundResponse reply;
    reply.add_my_grades()->set_slot_id("a");
    v1::CalibrationCaseSlot* plain = reply.add_cases();
    plain->set_slot_id("a");
    v1::CalibrationCaseSlot* sourced = reply.add_cases();
    sourced->set_slot_id("b");
    sourced->mutable_source()->set_course_name("Fixed pros");
    const Json json = calibrationRoundDetailJson(reply);
    EXPECT_EQ(json.at("my_grades")[0].at("response_json"), Json::object());
    EXPECT_EQ(json.at("schema_json"), Json::object());
    EXPECT_FALSE(json.at("cases")[0].contains("source"));
    EXPECT_FALSE(json.at("cases")[0].contains("title"));
    EXPECT_EQ(json.at("cases")[1].at("source").at("course_name"), "Fixed pros");
    EXPECT_TRUE(json.at("cases")[1].at("source").at("case_id").is_null());
    reply.mutable_my_grades(0)->set_response_json("{not json");
    EXPECT_THROW(calibrationRoundDetailJson(reply), Json::parse_error);
}

TEST(CalibrationConversions, TheReportTakesRoundAndTrendFromTheReply) {
    v1::GetCalibrationReportResponse reply;
    reply.mutable_round()->set_id("r1");
    reply.set_report_json(R"({"view":"admin","trend":[1,2],"round":"stale"})");
    Json json = calibrationReportJson(reply);
    EXPECT_EQ(json.at("view"), "admin");
    EXPECT_EQ(json.at("trend"), Json::array());
    EXPECT_EQ(json.at("round").at("id"), "r1");
    reply.set_report_json("[1,2]");
    reply.set_trend_json(R"([{"round_id":"r0"}])");
    json = calibrationReportJson(reply);
    EXPECT_EQ(json.size(), 2u);
    EXPECT_EQ(json.at("trend").size(), 1u);
}

TEST(CalibrationConversions, AnAnchorsValueIsDecoded) {
    const std::pair<std::string, Json> rows[] = {
        {"3", Json(3)}, {"", Json(nullptr)}, {"\"yes\"", Json("yes")}, {"[1,2]", Json::array({1, 2})}};
    for (const auto& [text, value] : rows) {
        SCOPED_TRACE(text);
        v1::CalibrationAnchor anchor;
        anchor.set_value_json(text);
        const Json json = calibrationAnchorJson(anchor);
        EXPECT_EQ(json.at("value"), value);
        EXPECT_FALSE(json.contains("item_label"));
    }
}

TEST(CalibrationConversions, APhotoWithOnlyItsSizesHasANullUrl) {
    v1::GetCalibrationCasePhotosResponse reply;
    v1::CalibrationPhoto* photo = reply.add_photos();
    (*photo->mutable_urls())["original"] = "http://127.0.0.1/o.jpg";
    reply.set_withheld(true);
    reply.set_withheld_count(2);
    const Json json = calibrationPhotosJson(reply);
    EXPECT_TRUE(json.at("photos")[0].at("url").is_null());
    EXPECT_EQ(json.at("photos")[0].at("urls").at("original"), "http://127.0.0.1/o.jpg");
    EXPECT_FALSE(json.contains("reason"));
    EXPECT_EQ(json.at("withheld_count"), 2);
}

TEST(CalibrationConversions, SchoolRoundsWithAnEmptyTrendText) {
    v1::ListSchoolCalibrationRoundsResponse reply;
    reply.add_rounds()->mutable_round()->set_id("r1");
    const Json json = calibrationSchoolRoundsJson(reply);
    EXPECT_EQ(json.at("trend"), Json::array());
    EXPECT_EQ(json.at("rounds")[0].at("id"), "r1");
    reply.set_trend_json("{");
    EXPECT_THROW(calibrationSchoolRoundsJson(reply), Json::parse_error);
}

}  // namespace
}  // namespace quorvane

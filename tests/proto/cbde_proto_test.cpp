// The education service's messages on the wire.
#include <gtest/gtest.h>

#include <limits>

#include "tests/proto/wire_bytes.h"
#include "vorn/v1/cbde_service.pb.h"

namespace {

using namespace vorn::v1;

TEST(CbdeProto, CountsBeyondThirtyTwoBitsSurvive) {
    const std::int64_t big = std::int64_t{1} << 40;
    GetGradingQueueResponse q;
    q.set_pending_count(big);
    EXPECT_EQ(wire::roundTrip(q).pending_count(), big);

    GetCalibrationCasePhotosResponse p;
    p.set_withheld_count(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(wire::roundTrip(p).withheld_count(), std::numeric_limits<std::int64_t>::max());
}

TEST(CbdeProto, SubmissionTracksItsOptionalFields) {
    CbdeSubmission s;
    s.set_id("s1");
    auto none = wire::roundTrip(s);
    EXPECT_FALSE(none.has_course_space_id());
    EXPECT_FALSE(none.has_assignment_id());
    EXPECT_FALSE(none.has_created_at());
    EXPECT_FALSE(none.has_signed_off_by());
    EXPECT_FALSE(none.has_claimed_by());

    s.set_course_space_id("");
    s.set_claimed_by("f1");
    s.mutable_claimed_at()->set_seconds(3);
    auto back = wire::roundTrip(s);
    EXPECT_TRUE(back.has_course_space_id());
    EXPECT_EQ(back.claimed_by(), "f1");
    EXPECT_TRUE(back.has_claimed_at());
}

TEST(CbdeProto, AQueueItemWithoutSubmissionReadsAsAnEmptyOne) {
    GradingQueueItem item;
    item.set_context_name("  ");
    auto back = wire::roundTrip(item);
    EXPECT_FALSE(back.has_submission());
    EXPECT_EQ(back.submission().status(), "");
    EXPECT_TRUE(back.has_context_name());
    EXPECT_FALSE(back.has_assignment_name());
}

TEST(CbdeProto, FlaggedItemsUnsetIsNotZero) {
    CalibrationRoundSummary s;
    s.set_cases(4);
    auto none = wire::roundTrip(s);
    EXPECT_FALSE(none.has_flagged_items());
    EXPECT_FALSE(none.has_my_graded());
    EXPECT_EQ(none.cases(), 4);
    s.set_flagged_items(0);
    s.set_participants(0);
    auto back = wire::roundTrip(s);
    EXPECT_TRUE(back.has_flagged_items());
    EXPECT_TRUE(back.has_participants());
}

TEST(CbdeProto, EmptyRequestsAndAbsentDueDates) {
    EXPECT_EQ(ListMyCalibrationRoundsRequest().SerializeAsString(), "");
    CreateCalibrationRoundRequest r;
    r.set_school_space_id("s");
    r.set_name("Round");
    r.set_template_id("t");
    r.add_submission_ids("sub1");
    r.add_participant_ids("f1");
    r.set_reveal_policy("after_close");
    r.set_show_case_text(true);
    auto numbers = wire::fieldNumbers(r.SerializeAsString());
    EXPECT_EQ(numbers.count(6), 0u);
    r.mutable_due_at()->set_seconds(1800000000);
    EXPECT_EQ(wire::fieldNumbers(r.SerializeAsString()).count(6), 1u);
}

TEST(CbdeProto, DuplicatePhotoUrlKeysKeepTheLastValue) {
    auto entry = [](const std::string& k, const std::string& v) {
        return wire::bytesField(3, wire::bytesField(1, k) + wire::bytesField(2, v));
    };
    bool ok = false;
    auto photo = wire::decode<CalibrationPhoto>(wire::varintField(1, 2) + entry("original", "https://a/1") +
                                                    entry("medium", "https://a/m") + entry("original", "https://a/2"),
                                                &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(photo.index(), 2);
    EXPECT_FALSE(photo.has_url());
    EXPECT_EQ(photo.urls().at("original"), "https://a/2");
    EXPECT_EQ(photo.urls().at("medium"), "https://a/m");
    EXPECT_EQ(photo.urls_size(), 2);
}

TEST(CbdeProto, ExportBytesArriveUnchanged) {
    ExportCalibrationRoundResponse r;
    std::string data("%PDF\0\xff\x01", 7);
    r.set_file(data);
    r.set_file_name("");
    auto back = wire::roundTrip(r);
    EXPECT_EQ(back.file(), data);
    EXPECT_EQ(back.file_name(), "");
}

TEST(CbdeProto, RoundPageAnswerKeepsItsParts) {
    GetCalibrationRoundResponse r;
    r.mutable_round()->set_status("open");
    r.set_role("admin");
    r.set_report_refusal("after_close");
    auto* slot = r.add_cases();
    slot->set_slot_id("s1");
    slot->mutable_source()->set_case_id("c1");
    r.add_my_grades()->set_response_json("");
    r.add_participants()->set_graded(2);
    bool ok = false;
    auto back = wire::decode<GetCalibrationRoundResponse>(r.SerializeAsString() + wire::unknownFields(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(back.has_school_name());
    EXPECT_TRUE(back.has_report_refusal());
    EXPECT_EQ(back.cases(0).source().case_id(), "c1");
    EXPECT_FALSE(back.cases(0).has_title());
    EXPECT_EQ(back.participants(0).graded(), 2);
    EXPECT_EQ(back.schema_json(), "");
}

}  // namespace

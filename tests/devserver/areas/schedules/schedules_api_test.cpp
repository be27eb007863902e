// The schedule areas as their member, other members and callers without a
// token meet them: only the member writes, and only for one of their own
// memberships; others read what the profile shows, never a reason; unknown
// ids are 404 and malformed dates and times a 400 naming the field.
#include "devserver/areas/practices/practices_api.h"
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

std::string membershipPath(const std::string& member, const std::string& membership, const std::string& resource) {
    return "/api/users/" + member + "/memberships/by-id/" + membership + "/" + resource;
}

Json weekdayPattern() {
    return Json{{"pattern_name", "Mornings"},
                {"pattern_type", "weekly"},
                {"effective_from", "2024-05-20T00:00:00Z"},
                {"is_active", true},
                {"priority", 2},
                {"days", Json::array({{{"day_of_week", 1}, {"start_time", "07:30"}, {"end_time", "12:00"}},
                                      {{"day_of_week", 7}, {"start_time", "08:00"}, {"end_time", "11:00"}}})}};
}

class DevserverSchedulesTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        grace_ = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
        priya_ = api().signIn(memberEmail("priya-natarajan"), kTestPassword).access;
    }
    Answer put(const std::string& path, const Json& body, const std::string& token) {
        return api().send("PUT", path, body.dump(), token);
    }
    std::string patterns(const std::string& membership) { return membershipPath(danaId_, membership, "schedule-patterns"); }
    std::string exceptions(const std::string& membership) {
        return membershipPath(danaId_, membership, "schedule-exceptions");
    }

    std::string dana_, grace_, priya_;
    const std::string danaId_ = demoMemberId("dana-reyes");
    const std::string graceId_ = demoMemberId("grace-liu");
    const std::string reyes_ = devserver::demoId("practice-relationship", "dana-reyes-reyes-family-dentistry");
    const std::string ypsilanti_ = devserver::demoId("practice-relationship", "dana-reyes-lakeside-dental-ypsilanti");
    const std::string downtown_ = devserver::demoId("practice-relationship", "grace-liu-liu-dental-group-downtown");
};

TEST_F(DevserverSchedulesTest, TheDemoMembersAffiliationsHaveTheirSeededPatterns) {
    Answer own = api().get(patterns(reyes_), grace_);
    ASSERT_EQ(own.status, 200) << own.body.dump();
    ASSERT_EQ(own.body["data"].size(), 1u);
    const Json& weekdays = own.body["data"][0];
    EXPECT_EQ(weekdays["id"], devserver::demoId("schedule-pattern", "dana-reyes-reyes-family-weekdays"));
    ASSERT_EQ(weekdays["days"].size(), 4u);
    EXPECT_EQ(weekdays["days"][0]["day_of_week"], 1);
    EXPECT_EQ(weekdays["days"][3]["day_of_week"], 4);
    EXPECT_EQ(weekdays["organization_id"], practiceId("reyes-family-dentistry"));
    EXPECT_EQ(weekdays["organization_name"], "Reyes Family Dentistry") << "a practice's own name";

    EXPECT_EQ(weekdays["notes"], "Closed for lunch on Mondays");

    Answer fridays = api().get(patterns(ypsilanti_), dana_);
    ASSERT_EQ(fridays.body["data"].size(), 2u);
    const Json& friday = fridays.body["data"][0];
    const Json& summer = fridays.body["data"][1];
    EXPECT_EQ(summer["pattern_name"], "Summer Saturdays");
    EXPECT_EQ(summer["is_active"], false) << "a paused pattern of hers";
    EXPECT_EQ(friday["id"], devserver::demoId("schedule-pattern", "dana-reyes-ypsilanti-fridays"));
    EXPECT_EQ(friday["pattern_type"], "monthly_weeks");
    EXPECT_EQ(friday["week_of_month"], Json::array({1, 3}));
    EXPECT_EQ(friday["use_last_full_week"], true);
    EXPECT_EQ(friday["days"][0]["day_of_week"], 5);
    EXPECT_EQ(friday["location_name"], "Lakeside Dental Ypsilanti");
    EXPECT_EQ(friday["location_type"], "satellite");
}

TEST_F(DevserverSchedulesTest, OnlyTheMemberWritesPatternsOfTheirOwnMemberships) {
    Answer created = api().post(patterns(reyes_), weekdayPattern(), dana_);
    ASSERT_EQ(created.status, 201) << created.body.dump();
    EXPECT_EQ(created.body["success"], true);
    const std::string id = created.body["data"]["id"];
    ASSERT_FALSE(id.empty());

    Json changed = weekdayPattern();
    changed["pattern_name"] = "Early mornings";
    changed["location_name"] = "Somewhere else";
    Answer updated = put(patterns(reyes_) + "/" + id, changed, dana_);
    ASSERT_EQ(updated.status, 200) << updated.body.dump();
    EXPECT_EQ(updated.body["success"], true);

    Answer list = api().get(patterns(reyes_), grace_);
    ASSERT_EQ(list.body["data"].size(), 2u);
    const Json& mine = list.body["data"][1];
    EXPECT_EQ(mine["id"], id);
    EXPECT_EQ(mine["pattern_name"], "Early mornings");
    EXPECT_EQ(mine["effective_from"], "2024-05-20T00:00:00Z");
    EXPECT_EQ(mine["priority"], 2);
    EXPECT_EQ(mine["days"][1]["day_of_week"], 7);
    // The names are the server's, never the writer's.
    EXPECT_FALSE(mine.contains("location_name"));

    struct Case {
        const char* what;
        std::string method, path, token;
        int status;
    };
    const std::string grace = membershipPath(graceId_, downtown_, "schedule-patterns");
    const Case cases[] = {
        {"another member writing under Dana's id", "POST", patterns(reyes_), grace_, 403},
        {"another member changing Dana's pattern", "PUT", patterns(reyes_) + "/" + id, grace_, 403},
        {"Dana writing to Grace's membership under her own id", "POST", patterns(downtown_), dana_, 403},
        {"Dana writing under Grace's id", "POST", grace, dana_, 403},
        {"a membership that is none", "POST", patterns("no-such-membership"), dana_, 404},
        {"a pattern that is none", "PUT", patterns(reyes_) + "/no-such-pattern", dana_, 404},
        {"a pattern of another membership", "PUT",
         patterns(ypsilanti_) + "/" + devserver::demoId("schedule-pattern", "dana-reyes-reyes-family-weekdays"), dana_,
         404},
        {"no token", "POST", patterns(reyes_), std::string(), 401},
    };
    for (const Case& c : cases) {
        Answer a = c.token.empty() ? api().send(c.method, c.path, weekdayPattern().dump())
                                   : api().send(c.method, c.path, weekdayPattern().dump(), c.token);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body.dump();
    }
    EXPECT_EQ(api().get(patterns(reyes_), dana_).body["data"].size(), 2u);
    EXPECT_EQ(api().get(grace, grace_).body["data"].size(), 2u);
}

TEST_F(DevserverSchedulesTest, AMalformedPatternIsRefusedNamingItsField) {
    struct Case {
        const char* field;
        std::function<void(Json&)> spoil;
    };
    const Case cases[] = {
        {"days[0].start_time", [](Json& p) { p["days"][0]["start_time"] = "9:5"; }},
        {"days[1].end_time", [](Json& p) { p["days"][1]["end_time"] = "25:00"; }},
        {"days[0].day_of_week", [](Json& p) { p["days"][0]["day_of_week"] = 0; }},
        {"days[0].break_start", [](Json& p) { p["days"][0]["break_start"] = "noon"; }},
        {"days[1]", [](Json& p) { p["days"][1].erase("end_time"); }},
        {"effective_from", [](Json& p) { p["effective_from"] = "2024-13-01"; }},
        {"effective_until", [](Json& p) { p["effective_until"] = "2023-02-29"; }},
        {"week_of_month", [](Json& p) { p["week_of_month"] = Json::array({1, 0}); }},
        {"week_of_month", [](Json& p) { p["week_of_month"] = "1,3"; }},
        {"priority", [](Json& p) { p["priority"] = "high"; }},
        {"is_active", [](Json& p) { p["is_active"] = "yes"; }},
        {"pattern_type", [](Json& p) { p["pattern_type"] = "monthly"; }},
    };
    for (const Case& c : cases) {
        Json body = weekdayPattern();
        c.spoil(body);
        Answer a = api().post(patterns(reyes_), body, dana_);
        EXPECT_EQ(a.status, 400) << c.field;
        EXPECT_EQ(a.body.value("field", ""), c.field) << a.body.dump();
    }
    EXPECT_EQ(api().get(patterns(reyes_), dana_).body["data"].size(), 1u);
}

TEST_F(DevserverSchedulesTest, ExceptionsAreWrittenByTheirMemberAndReadWithoutTheReason) {
    Answer seeded = api().get(exceptions(reyes_), dana_);
    ASSERT_EQ(seeded.status, 200) << seeded.body.dump();
    ASSERT_EQ(seeded.body["data"].size(), 3u);
    EXPECT_EQ(seeded.body["data"][0]["id"], devserver::demoId("schedule-exception", "dana-reyes-day-off"));
    EXPECT_EQ(seeded.body["data"][0]["exception_type"], "day_off");
    EXPECT_EQ(seeded.body["data"][0]["reason"], "Continuing education course");
    EXPECT_EQ(seeded.body["data"][1]["exception_type"], "added_day");
    EXPECT_EQ(seeded.body["data"][2]["exception_type"], "modified_hours");
    for (const Json& e : api().get(exceptions(reyes_), grace_).body["data"]) EXPECT_FALSE(e.contains("reason"));

    // The day sheet's subset: no location, no times.
    const Json dayOff = {{"pattern_id", devserver::demoId("schedule-pattern", "dana-reyes-reyes-family-weekdays")},
                         {"exception_date", "2024-05-07"},
                         {"exception_type", "day_off"},
                         {"reason", "Dentist's own appointment"}};
    Answer created = api().post(exceptions(reyes_), dayOff, dana_);
    ASSERT_EQ(created.status, 201) << created.body.dump();
    const std::string id = created.body["data"]["id"];
    EXPECT_EQ(created.body["data"]["exception_date"], "2024-05-07");
    EXPECT_TRUE(created.body["data"]["start_time"].is_null());

    const Json all = {{"pattern_id", nullptr},     {"exception_date", "2024-05-08"}, {"exception_type", "modified_hours"},
                      {"alternate_location_id", nullptr}, {"start_time", "10:00"},  {"end_time", "14:00"},
                      {"reason", nullptr}};
    Answer updated = put(exceptions(reyes_) + "/" + id, all, dana_);
    ASSERT_EQ(updated.status, 200) << updated.body.dump();
    Answer after = api().get(exceptions(reyes_), dana_);
    ASSERT_EQ(after.body["data"].size(), 4u);
    EXPECT_EQ(after.body["data"][3]["exception_date"], "2024-05-08");
    EXPECT_EQ(after.body["data"][3]["start_time"], "10:00");
    EXPECT_TRUE(after.body["data"][3]["pattern_id"].is_null());

    struct Case {
        const char* what;
        std::string method, path, token;
        Json body;
        int status;
        const char* field;
    };
    const std::string graceExceptions = membershipPath(graceId_, downtown_, "schedule-exceptions");
    const Case cases[] = {
        {"another member adding to Dana's", "POST", exceptions(reyes_), grace_, dayOff, 403, ""},
        {"another member deleting Dana's", "DELETE", exceptions(reyes_) + "/" + id, grace_, Json(), 403, ""},
        {"Dana adding to Grace's membership", "POST", exceptions(downtown_), dana_, dayOff, 403, ""},
        {"Dana deleting under Grace's id", "DELETE", graceExceptions + "/" + id, dana_, Json(), 403, ""},
        {"an exception that is none", "DELETE", exceptions(reyes_) + "/no-such-exception", dana_, Json(), 404, ""},
        {"an exception of another membership", "PUT", exceptions(ypsilanti_) + "/" + id, dana_, all, 404, ""},
        {"a pattern that is none", "POST", exceptions(reyes_), dana_,
         Json{{"pattern_id", "no-such-pattern"}, {"exception_date", "2024-05-07"}}, 404, ""},
        {"a date that is none", "POST", exceptions(reyes_), dana_, Json{{"exception_date", "2024-02-30"}}, 400,
         "exception_date"},
        {"a date-time for a date", "POST", exceptions(reyes_), dana_,
         Json{{"exception_date", "2024-05-07T00:00:00Z"}}, 400, "exception_date"},
        {"no date", "POST", exceptions(reyes_), dana_, Json{{"exception_type", "day_off"}}, 400, "exception_date"},
        {"a time past midnight", "POST", exceptions(reyes_), dana_,
         Json{{"exception_date", "2024-05-07"}, {"start_time", "25:00"}}, 400, "start_time"},
        {"an unknown type", "POST", exceptions(reyes_), dana_,
         Json{{"exception_date", "2024-05-07"}, {"exception_type", "holiday"}}, 400, "exception_type"},
        {"no token", "POST", exceptions(reyes_), std::string(), dayOff, 401, ""},
    };
    for (const Case& c : cases) {
        const std::string body = c.body.is_null() ? std::string() : c.body.dump();
        Answer a = c.token.empty() ? api().send(c.method, c.path, body) : api().send(c.method, c.path, body, c.token);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body.dump();
        if (*c.field) EXPECT_EQ(a.body.value("field", ""), c.field) << c.what;
    }
    EXPECT_EQ(api().get(exceptions(reyes_), dana_).body["data"].size(), 4u);

    Answer removed = api().del(exceptions(reyes_) + "/" + id, dana_);
    EXPECT_EQ(removed.status, 200) << removed.body.dump();
    EXPECT_EQ(api().get(exceptions(reyes_), dana_).body["data"].size(), 3u);
    EXPECT_EQ(api().del(exceptions(reyes_) + "/" + id, dana_).status, 404);
}

TEST_F(DevserverSchedulesTest, TheScheduleOfARangeHoldsItsPatternsAndExceptions) {
    const std::string schedule = "/api/users/" + danaId_ + "/schedule";
    Answer may = api().get(schedule + "?start_date=2024-05-01&end_date=2024-05-31", dana_);
    ASSERT_EQ(may.status, 200) << may.body.dump();
    EXPECT_EQ(may.body["success"], true);
    ASSERT_EQ(may.body["data"]["patterns"].size(), 3u) << "paused ones too: the client decides";
    EXPECT_TRUE(may.body["data"]["exceptions"].empty());

    // The seeded exceptions fall in the server's current month.
    const std::string dayOff = api().get(exceptions(reyes_), dana_).body["data"][0]["exception_date"];
    const std::string month = dayOff.substr(0, 7);
    const std::string range = "?start_date=" + month + "-01&end_date=" + month + "-28";
    Answer own = api().get(schedule + range, dana_);
    ASSERT_EQ(own.body["data"]["exceptions"].size(), 3u);
    EXPECT_EQ(own.body["data"]["exceptions"][0]["reason"], "Continuing education course");
    Answer seen = api().get(schedule + range, grace_);
    ASSERT_EQ(seen.status, 200);
    ASSERT_EQ(seen.body["data"]["exceptions"].size(), 3u);
    for (const Json& e : seen.body["data"]["exceptions"]) EXPECT_FALSE(e.contains("reason"));
    // One day is a range; a bound on the day an exception falls holds it.
    Answer oneDay = api().get(schedule + "?start_date=" + dayOff + "&end_date=" + dayOff, grace_);
    EXPECT_EQ(oneDay.body["data"]["exceptions"].size(), 1u);

    // A pattern from a day on is in force from that day, whatever the time written with it.
    Json later = weekdayPattern();
    later["effective_from"] = "2030-06-30T23:00:00-05:00";
    ASSERT_EQ(api().post(patterns(ypsilanti_), later, dana_).status, 201);
    EXPECT_EQ(api().get(schedule + "?start_date=2030-06-01&end_date=2030-06-29", dana_).body["data"]["patterns"].size(),
              3u);
    EXPECT_EQ(api().get(schedule + "?start_date=2030-06-30&end_date=2030-06-30", dana_).body["data"]["patterns"].size(),
              4u);

    struct Case {
        std::string query;
        const char* field;
    };
    const Case cases[] = {{"?end_date=2024-05-31", "start_date"},
                          {"?start_date=2024-05-01", "end_date"},
                          {"?start_date=2024-5-1&end_date=2024-05-31", "start_date"},
                          {"?start_date=2024-05-01&end_date=2024-05-32", "end_date"},
                          {"?start_date=2024-05-31&end_date=2024-05-01", "end_date"}};
    for (const Case& c : cases) {
        Answer a = api().get(schedule + c.query, dana_);
        EXPECT_EQ(a.status, 400) << c.query;
        EXPECT_EQ(a.body.value("field", ""), c.field) << c.query;
    }
    EXPECT_EQ(api().get("/api/users/no-such-member/schedule?start_date=2024-05-01&end_date=2024-05-31", dana_).status,
              404);
    EXPECT_EQ(api().get(schedule + "?start_date=2024-05-01&end_date=2024-05-31").status, 401);
}

TEST_F(DevserverSchedulesTest, AHiddenMembershipsScheduleIsItsMembersAlone) {
    const std::string priya = demoMemberId("priya-natarajan");
    const std::string hidden = devserver::demoId("organization-membership", "priya-natarajan-gulf-coast-guest");
    ASSERT_EQ(api().post(membershipPath(priya, hidden, "schedule-patterns"), weekdayPattern(), priya_).status, 201);
    ASSERT_EQ(api()
                  .post(membershipPath(priya, hidden, "schedule-exceptions"),
                        Json{{"exception_date", "2024-05-07"}, {"reason", "Private"}}, priya_)
                  .status,
              201);
    const std::string range = "/api/users/" + priya + "/schedule?start_date=2024-05-01&end_date=2024-05-31";
    Answer own = api().get(range, priya_);
    EXPECT_EQ(own.body["data"]["patterns"].size(), 1u);
    EXPECT_EQ(own.body["data"]["exceptions"].size(), 1u);
    Answer other = api().get(range, dana_);
    ASSERT_EQ(other.status, 200);
    EXPECT_TRUE(other.body["data"]["patterns"].empty());
    EXPECT_TRUE(other.body["data"]["exceptions"].empty());
    EXPECT_EQ(api().get(membershipPath(priya, hidden, "schedule-exceptions"), dana_).status, 404);
    EXPECT_EQ(api().get(membershipPath(priya, hidden, "schedule-exceptions"), priya_).status, 200);
}

}  // namespace
}  // namespace quorvane::devserver::testing

// The CE ledger of the token's member only: all years or one with its
// summary, writes with fields named when refused, drafts read off a
// certificate's name, confirmation and the CSV transcript.
#include "tests/devserver/dev_server_fixture.h"

#include <string>

namespace quorvane::devserver::testing {
namespace {

class DevserverCeEntriesTest : public DevServerTest {
protected:
    std::string thisYear() { return utcTimestamp(clock().now()).substr(0, 4); }
};

TEST_F(DevserverCeEntriesTest, AllYearsOrOneWithItsSummary) {
    const std::string token = api().signIn().access;
    Answer all = api().get("/api/ce-entries", token);
    ASSERT_EQ(all.status, 200);
    EXPECT_EQ(all.body["entries"].size(), 5u);
    Answer year = api().get("/api/ce-entries?year=" + thisYear(), token);
    ASSERT_EQ(year.status, 200);
    EXPECT_EQ(year.body["entries"].size(), 3u);
    const Json& summary = year.body["summary"];
    EXPECT_EQ(summary.value("counted_hours", -1.0), 5.0);
    EXPECT_EQ(summary.value("draft_count", -1), 1);
    EXPECT_EQ(summary.value("required_hours", -1.0), 25.0) << "the demo member's vault asks for 25";
    EXPECT_EQ(summary.value("remaining_hours", -1.0), 20.0);
    EXPECT_EQ(summary["hours_by_category"].value("clinical", -1.0), 3.0);
    for (const char* bad : {"26", "20x6", "%27", "202612"})
        EXPECT_EQ(api().get(std::string("/api/ce-entries?year=") + bad, token).body.value("field", ""), "year") << bad;
    const std::string marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    EXPECT_TRUE(api().get("/api/ce-entries", marcus).body["entries"].empty());
    const std::string danas = all.body["entries"][0].value("id", "");
    EXPECT_EQ(api().get("/api/ce-entries/" + danas, marcus).status, 404);
    EXPECT_EQ(api().del("/api/ce-entries/" + danas, marcus).status, 404);
    EXPECT_EQ(api().post("/api/ce-entries/" + danas + "/confirm", Json::object(), marcus).status, 404);
    EXPECT_EQ(api().get("/api/ce-entries").status, 401);
}

TEST_F(DevserverCeEntriesTest, WritesConfirmAndRefusalsNameTheirField) {
    const std::string token = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    Answer made = api().post("/api/ce-entries",
                             Json{{"title", " Implants "}, {"completed_on", thisYear() + "-03-01"}, {"hours", 2.5},
                                  {"category", "clinical"}, {"source", "faculty_credit"}},
                             token);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    EXPECT_EQ(made.body["entry"].value("title", ""), "Implants");
    const std::string id = made.body["entry"].value("id", "");
    Answer changed = api().patch("/api/ce-entries/" + id, Json{{"category", nullptr}, {"hours", 3}}, token);
    ASSERT_EQ(changed.status, 200);
    EXPECT_FALSE(changed.body["entry"].contains("category"));
    EXPECT_EQ(api().get("/api/ce-entries?year=" + thisYear(), token).body["summary"].value("faculty_credit_hours", -1.0), 3.0);
    struct Case {
        Json body;
        const char* field;
    };
    const Case cases[] = {
        {Json{{"completed_on", "2026-01-01"}}, "title"},
        {Json{{"title", "T"}}, "completed_on"},
        {Json{{"title", "T"}, {"completed_on", "01/02/2026"}}, "completed_on"},
        {Json{{"title", 4}, {"completed_on", "2026-01-01"}}, "title"},
        {Json{{"title", "T"}, {"completed_on", "2026-01-01"}, {"hours", "two"}}, "hours"},
        {Json{{"title", "T"}, {"completed_on", "2026-01-01"}, {"source", "gift"}}, "source"},
    };
    for (const auto& c : cases) {
        Answer a = api().post("/api/ce-entries", c.body, token);
        EXPECT_EQ(a.status, 400) << c.body.dump();
        EXPECT_EQ(a.body.value("field", ""), c.field) << c.body.dump();
    }
    EXPECT_EQ(api().del("/api/ce-entries/" + id, token).status, 200);
    EXPECT_EQ(api().get("/api/ce-entries/" + id, token).status, 404);
}

// Started on the first of January: this year's seeded courses are dated
// today, none in the future, and a certificate read then is this year's,
// its duplicate on the seeded course's day.
TEST_F(DevserverCeEntriesTest, OnNewYearsDayNothingIsDatedAheadAndAReadingIsThisYears) {
    clock().advance(std::chrono::seconds(1'704'070'800 - kStartTime));  // 2024-01-01T01:00Z
    startServer(testOptions(clock()));
    const std::string token = api().signIn().access;
    for (const auto& e : api().get("/api/ce-entries", token).body["entries"])
        EXPECT_LE(e.value("completed_on", ""), std::string("2024-01-01")) << e.dump();
    EXPECT_EQ(api().get("/api/ce-entries?year=2024", token).body["entries"].size(), 3u);
    for (const char* document : {"ce-course.pdf", "ce-dup.pdf"}) {
        Answer read = api().post("/api/ce-entries/extract", Json{{"document_id", document}}, token);
        EXPECT_EQ(read.body["extraction"].value("completed_on", ""), "2024-01-01") << document;
    }
}

TEST_F(DevserverCeEntriesTest, ReadingsFromTheNameAndTheTranscript) {
    const std::string token = api().signIn().access;
    struct Case {
        const char* document;
        double confidence;
        bool dated;
    };
    const Case cases[] = {{"ce-low.pdf", 0.79, true}, {"ce-course.pdf", 0.8, true}, {"ce-nodate.pdf", 0.8, false},
                          {"ce-future.pdf", 0.8, true}, {"ce-dup.pdf", 0.8, true}};
    for (const auto& c : cases) {
        Answer a = api().post("/api/ce-entries/extract", Json{{"document_id", c.document}}, token);
        ASSERT_EQ(a.status, 201) << c.document;
        EXPECT_EQ(a.body["extraction"].value("confidence", 0.0), c.confidence) << c.document;
        EXPECT_EQ(a.body["extraction"]["completed_on"].is_string(), c.dated) << c.document;
        EXPECT_FALSE(a.body["entry"].value("confirmed", true)) << c.document;
    }
    Answer dup = api().post("/api/ce-entries/extract", Json{{"document_id", "dup-2"}}, token);
    EXPECT_EQ(dup.body["extraction"].value("title", ""), "Managing implant complications");
    EXPECT_EQ(dup.body["extraction"].value("completed_on", ""), thisYear() + "-01-20");
    Answer undated = api().post("/api/ce-entries/extract", Json{{"document_id", "nodate-2"}}, token);
    const std::string draft = undated.body["entry"].value("id", "");
    EXPECT_EQ(api().post("/api/ce-entries/" + draft + "/confirm", Json::object(), token).body.value("field", ""),
              "completed_on");
    api().patch("/api/ce-entries/" + draft, Json{{"completed_on", thisYear() + "-02-01"}}, token);
    EXPECT_TRUE(api().post("/api/ce-entries/" + draft + "/confirm", Json::object(), token).body["entry"].value("confirmed", false));

    httplib::Client raw("127.0.0.1", server_->port());
    auto csv = raw.Get(("/api/ce-entries/transcript?year=" + thisYear()).c_str(),
                       httplib::Headers{{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->status, 200);
    EXPECT_EQ(csv->get_header_value("Content-Type").rfind("text/csv", 0), 0u);
    EXPECT_EQ(csv->body.rfind("title,completed_on,hours,category,provider,source\n", 0), 0u);
    EXPECT_NE(csv->body.find("Safe opioid prescribing," + thisYear() + "-02-03,2,"), std::string::npos);
    EXPECT_EQ(csv->body.find("Infection control update"), std::string::npos) << "drafts stay out";
    EXPECT_EQ(api().get("/api/ce-entries/transcript?year=x", token).status, 400);
}

}  // namespace
}  // namespace quorvane::devserver::testing

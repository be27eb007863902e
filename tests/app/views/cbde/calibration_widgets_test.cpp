// What every calibration screen shares: the failure texts, the short date,
// the locations with their encoded ids, the message with its Retry, the
// status chip and the procedure categories line as the list arrives.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <ctime>

#include "app/api/cbde_api.h"
#include "app/views/cbde/calibration/calibration_widgets.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane {
namespace {

std::exception_ptr refusal(int status, const std::string& error, std::optional<std::string> code = std::nullopt) {
    return std::make_exception_ptr(CbdeApiException(status, error, std::move(code)));
}

TEST(CalibrationErrorText, ByTheFirstRuleThatApplies) {
    struct Row {
        std::exception_ptr failure;
        std::string text;
    };
    for (const Row& r : std::vector<Row>{
             {std::make_exception_ptr(std::runtime_error("socket closed")),
              "Something went wrong. Check your connection and try again."},
             {nullptr, "Something went wrong. Check your connection and try again."},
             {refusal(404, "Not found", "calibration_unavailable"), "Calibration isn't available yet."},
             {refusal(404, "Not found", "not_found"), "This round is not available to you."},
             {refusal(404, "Not found"), "This round is not available to you."},
             {refusal(409, "This round is closed.", "round_closed"), "This round is closed."},
             {refusal(0, "The server could not be reached.", std::nullopt), "The server could not be reached."}}) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(calibrationErrorText(r.failure), r.text);
    }
}

TEST(CalibrationShortDate, MonthAndDayInTheLocalZone) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    EXPECT_EQ(calibrationShortDate(std::nullopt), "");
    // Early on 6 March in UTC is still 5 March in New York.
    EXPECT_EQ(calibrationShortDate(platform::DateTime::utc(2025, 3, 6, 2, 30)), "Mar 5");
    EXPECT_EQ(calibrationShortDate(platform::DateTime::utc(2025, 12, 24, 18)), "Dec 24");
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(CalibrationPaths, EncodeEachIdAsOneSegment) {
    EXPECT_EQ(CalibrationPaths::round("r1"), "/calibration/rounds/r1");
    EXPECT_EQ(CalibrationPaths::round("a/b c"), "/calibration/rounds/a%2Fb%20c");
    EXPECT_EQ(CalibrationPaths::report("r1"), "/calibration/rounds/r1/report");
    EXPECT_EQ(CalibrationPaths::gradeCase("r1", "slot?1"), "/calibration/rounds/r1/cases/slot%3F1");
    EXPECT_EQ(CalibrationPaths::exemplars("s-1_(x)!~*'."), "/calibration/schools/s-1_(x)!~*'./exemplars");
    EXPECT_EQ(CalibrationPaths::newRound("é"), "/calibration/schools/%C3%A9/new");
}

class CalibrationWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { viewtest::startGtk(); }
    platform::TestEventLoop loop;
};

TEST_F(CalibrationWidgetsTest, TheMessageOffersRetryOnlyWithAnAction) {
    int retried = 0;
    CalibrationMessage plain("event_busy", "No rounds yet.");
    EXPECT_EQ(plain.message(), "No rounds yet.");
    EXPECT_EQ(plain.retryButton(), nullptr);
    CalibrationMessage failed("error_outline", "This round is closed.", [&] { ++retried; });
    ASSERT_NE(failed.retryButton(), nullptr);
    EXPECT_EQ(failed.retryButton()->get_label(), "Retry");
    failed.retryButton()->clicked();
    EXPECT_EQ(retried, 1);
}

TEST_F(CalibrationWidgetsTest, TheStatusChipSaysOpenOrClosed) {
    CalibrationStatusChip open(false), closed(true);
    EXPECT_EQ(open.text(), "Open");
    EXPECT_TRUE(open.get_style_context()->has_class("calibration-status-open"));
    EXPECT_EQ(closed.text(), "Closed");
    EXPECT_TRUE(closed.get_style_context()->has_class("calibration-status-closed"));
}

TEST_F(CalibrationWidgetsTest, TheCategoryLineNamesWhatTheListKnowsOnceItArrives) {
    std::optional<platform::Promise<std::vector<ProcedureCategoryModel>>> answer;
    platform::ProviderContainer::Options options;
    options.overrides.push_back(procedureCategoriesProvider.overrideWith([&](platform::Ref) {
        answer.emplace();
        return answer->future();
    }));
    platform::ProviderContainer container(std::move(options));
    auto* line = Gtk::make_managed<CalibrationCategoryText>(container, std::vector<std::string>{"endo_molar", "crown_prep", "srp"});
    auto* none = Gtk::make_managed<CalibrationCategoryText>(container, std::vector<std::string>{});
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
    box.pack_start(*line);
    box.pack_start(*none);
    window.add(box);
    window.show_all();
    loop.runUntilIdle();
    // While loading, the ids stand for themselves.
    EXPECT_EQ(line->text(), "endo_molar, crown_prep, srp");
    EXPECT_EQ(none->text(), "");
    ASSERT_TRUE(answer);
    ProcedureCategoryModel crown, endo;
    crown.id = "crown_prep";
    crown.displayName = "Crown preparation";
    endo.id = "endo_molar";
    endo.displayName = "Molar endodontics";
    answer->setValue({crown, endo});
    loop.runUntilIdle();
    EXPECT_EQ(line->text(), "Molar endodontics, Crown preparation, srp");
}

}  // namespace
}  // namespace quorvane

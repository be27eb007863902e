// The one-line schedule in a real window under the app's theme: the stored
// week's line, nothing for a hidden one, the italic "No schedule set" only
// where the display is not compact; the patterns' line replacing the stored
// week once usable patterns arrive, and the stored week standing in for a
// failed read.
#include <gtest/gtest.h>

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/theme/theme_style.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "app/views/schedule/widgets/smart_schedule_display.h"
#include "app/views/schedule/widgets/work_schedule_display.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace schedule_display_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using Json = nlohmann::ordered_json;

WorkScheduleModel week(bool visible, bool withDays) {
    Json days = Json::object();
    days["1"] = {{"is_open", withDays}, {"open_time", "08:00"}, {"close_time", "17:00"}};
    WorkScheduleModel w = WorkScheduleModel::fromJson(Json{{"source", "manual"}, {"days", days}});
    w.isVisible = visible;
    return w;
}

// The visible labels under `root`, in order.
void labelsOf(Gtk::Widget* root, std::vector<Gtk::Label*>& out) {
    if (!root || !root->get_visible()) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out.push_back(l);
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) labelsOf(child, out);
}

class ScheduleDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 200);
        box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        window->add(*box);
        window->show_all();
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
        api.stop();
    }
    // Puts `w` alone in the window.
    void place(Gtk::Widget& w) {
        for (Gtk::Widget* old : box->get_children()) box->remove(*old);
        box->pack_start(w, Gtk::PACK_SHRINK);
        vt::settle(loop);
    }
    // The text of the shown line, "" when nothing shows.
    std::string shownLine(Gtk::Widget& w) {
        std::vector<Gtk::Label*> labels;
        labelsOf(&w, labels);
        // The first label is the icon.
        return labels.size() == 2 && w.get_mapped() ? std::string(labels[1]->get_text()) : std::string();
    }
    bool shownInItalic(Gtk::Widget& w) {
        std::vector<Gtk::Label*> labels;
        labelsOf(&w, labels);
        return labels.size() == 2 && labels[1]->get_style_context()->get_font().get_style() == Pango::STYLE_ITALIC;
    }

    void serve() {
        api.server().Get(R"(/api/users/([^/]+)/memberships/by-id/([^/]+)/schedule-patterns)",
                         [this](const httplib::Request&, httplib::Response& res) {
                             std::unique_lock lock(mutex);
                             released.wait_for(lock, std::chrono::seconds(10), [this] { return release; });
                             // A null list: the envelope of a failed read.
                             res.set_content(Json{{"success", !patterns.is_null()},
                                                  {"data", patterns.is_null() ? Json::array() : patterns}}
                                                 .dump(),
                                             "application/json");
                         });
        api.start();
        ApiConfig config;
        config.apiBaseUrl = api.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        PollEtagInterceptor::instance()->clear();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void answer(Json list) {
        {
            std::lock_guard lock(mutex);
            patterns = std::move(list);
            release = true;
        }
        released.notify_all();
    }

    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* box = nullptr;
    testing_api::FakeSession session;
    testing_http::LoopbackServer api;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    Json patterns = Json::array();
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(ScheduleDisplayTest, TheStoredWeekShowsItsLineAndOnlyARoomyDisplaySaysThereIsNone) {
    struct Case {
        const char* what;
        std::optional<WorkScheduleModel> schedule;
        bool compact;
        std::string shown;
        bool italic;
    } cases[] = {
        {"a week with a work day", week(true, true), false, "Mon 8am-5pm", false},
        {"the same, compact", week(true, true), true, "Mon 8am-5pm", false},
        {"hidden from the profile", week(false, true), false, "", false},
        {"hidden, compact", week(false, true), true, "", false},
        {"no week", std::nullopt, false, "No schedule set", true},
        {"no week, compact", std::nullopt, true, "", false},
        {"a week without a work day", week(true, false), false, "No schedule set", true},
        {"a hidden week without a work day", week(false, false), false, "No schedule set", true},
        {"a week without a work day, compact", week(true, false), true, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* display = Gtk::make_managed<WorkScheduleDisplay>(c.schedule, c.compact);
        place(*display);
        EXPECT_EQ(display->text(), c.shown);
        EXPECT_EQ(shownLine(*display), c.shown);
        EXPECT_EQ(display->showsEmptyState(), c.shown == "No schedule set");
        EXPECT_EQ(shownInItalic(*display), c.italic);
        if (c.shown == "No schedule set") {
            vt::paintFrames(*window, loop, 2);
            vt::screenshotIfAsked(*window, "work-schedule-none");
        }
    }
}

TEST_F(ScheduleDisplayTest, TheStoredWeekStandsInUntilUsablePatternsArrive) {
    serve();
    Json days = Json::array({{{"day_of_week", 1}, {"start_time", "09:00"}, {"end_time", "13:00"}},
                             {{"day_of_week", 3}, {"start_time", "09:00"}, {"end_time", "13:00"}}});
    auto* display = Gtk::make_managed<SmartScheduleDisplay>(*container, "u-1", "m-1", week(true, true), false);
    std::vector<std::string> lines;
    display->signalTextChanged().connect([&](const std::string& t) { lines.push_back(t); });
    // Shown without settling: the loop would wait for the held answer.
    box->pack_start(*display, Gtk::PACK_SHRINK);
    ASSERT_FALSE(loop.runUntil([&] { return display->showsPatterns(); }, std::chrono::milliseconds(200)));
    EXPECT_EQ(display->text(), "Mon 8am-5pm") << "while the patterns load";
    EXPECT_TRUE(display->get_visible());
    answer(Json::array({{{"id", "p1"}, {"membership_id", "m-1"}, {"is_active", true}, {"days", days}},
                        {{"id", "p2"}, {"membership_id", "m-1"}, {"is_active", false}, {"days", days}}}));
    ASSERT_TRUE(vt::runUntil(loop, [&] { return display->showsPatterns(); }))
        << display->text() << " "
        << platform::read(*container, schedulePatternsProvider(SchedulePatternsKey{"u-1", "m-1"})).hasError();
    vt::settle(loop);
    EXPECT_EQ(display->text(), "Mon, Wed, 9:00 AM - 1:00 PM");
    EXPECT_EQ(shownLine(*display), "Mon, Wed, 9:00 AM - 1:00 PM");
    EXPECT_EQ(lines, std::vector<std::string>{"Mon, Wed, 9:00 AM - 1:00 PM"});
    vt::paintFrames(*window, loop, 2);
    vt::screenshotIfAsked(*window, "smart-schedule-patterns");
}

TEST_F(ScheduleDisplayTest, AFailedReadLeavesTheEmptyStateAndUnusablePatternsToo) {
    serve();
    answer(Json(nullptr));
    auto* failed = Gtk::make_managed<SmartScheduleDisplay>(*container, "u-1", "m-1", std::nullopt, false);
    place(*failed);
    ASSERT_TRUE(vt::runUntil(loop, [&] {
        return platform::read(*container, schedulePatternsProvider(SchedulePatternsKey{"u-1", "m-1"})).hasError();
    }));
    vt::settle(loop);
    EXPECT_EQ(shownLine(*failed), "No schedule set");
    EXPECT_TRUE(shownInItalic(*failed));

    answer(Json::array({{{"id", "p1"}, {"membership_id", "m-2"}, {"is_active", true}, {"days", Json::array()}}}));
    auto* compact = Gtk::make_managed<SmartScheduleDisplay>(*container, "u-1", "m-2", std::nullopt, true);
    place(*compact);
    ASSERT_TRUE(vt::runUntil(loop, [&] {
        auto v = platform::read(*container, schedulePatternsProvider(SchedulePatternsKey{"u-1", "m-2"}));
        return v.valueOrNull() != nullptr;
    }));
    vt::settle(loop);
    EXPECT_FALSE(compact->get_visible()) << "a pattern without days counts for nothing; compact says nothing";
    EXPECT_EQ(compact->text(), "");
}

}  // namespace
}  // namespace schedule_display_test

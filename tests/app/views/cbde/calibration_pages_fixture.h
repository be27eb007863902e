#pragma once
// The calibration pages in a real window on the virtual clock, under a
// router with the calibration routes, against a scripted calibration
// backend that counts what it is asked, and with the drafts in a real
// SQLite file. The signed-in member is a state the test changes.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api/cbde_api.h"
#include "app/api/vexo_instance.h"
#include "app/core/startup_trace/startup_gate.h"
#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/export/export_file_saver.h"
#include "app/views/cbde/calibration/calibration_grade_page.h"
#include "app/views/cbde/calibration/calibration_photo_gallery.h"
#include "app/views/cbde/calibration/calibration_providers.h"
#include "app/views/cbde/calibration/calibration_report_page.h"
#include "app/views/cbde/calibration/calibration_report_widgets.h"
#include "app/views/cbde/calibration/calibration_round_page.h"
#include "app/views/cbde/calibration/calibration_section.h"
#include "app/views/cbde/calibration/calibration_widgets.h"
#include "app/views/cbde/calibration/create_calibration_round_page.h"
#include "app/views/cbde/calibration/my_calibration_page.h"
#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "app/widgets/quorvane/m_button.h"
#include "platform/db/database.h"
#include "platform/http/interceptor.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/carousel/carousel.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/services/error_reporting/service_fixture.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

namespace quorvane::calibration_test {

using Json = nlohmann::ordered_json;

inline const platform::StateProvider<std::optional<std::string>> member(
    "calibrationTestMember", [](platform::Ref) { return std::optional<std::string>("dana"); },
    platform::Lifetime::kept);

struct ClosedGate : StartupGate {
    bool build() override { return false; }
};

struct Answer {
    int status = 200;
    Json json = Json{{"data", Json::object()}};
    std::optional<std::vector<std::uint8_t>> bytes;
    std::map<std::string, std::string> headers;
};

// Answers "METHOD path" by its handler, else 404; counts each request and
// keeps the bodies. A held key answers only when released.
struct ScriptedBackend {
    std::map<std::string, int> asked;
    std::map<std::string, std::vector<Json>> bodies;
    std::map<std::string, std::function<Answer(const platform::RequestOptions&)>> routes;
    std::string held;
    std::vector<platform::Promise<platform::RequestStep>> waiting;
    std::vector<platform::RequestStep> stepsHeld;

    void install(const std::shared_ptr<VexoInstance>& api) {
        auto self = this;
        api->client()->interceptors().insert(
            api->client()->interceptors().begin(),
            std::make_shared<platform::InterceptorsWrapper>([self](platform::RequestOptions o) {
                const std::string key = o.method + " " + o.path;
                ++self->asked[key];
                if (const Json* body = o.data.jsonValue()) self->bodies[key].push_back(*body);
                Answer a{404, Json{{"error", "Not found"}, {"code", "not_found"}}};
                if (auto it = self->routes.find(key); it != self->routes.end()) a = it->second(o);
                platform::Response r;
                r.requestOptions = o;
                r.statusCode = a.status;
                r.data = a.bytes ? platform::ResponseData::fromBytes(*a.bytes) : platform::ResponseData::fromJson(a.json);
                for (const auto& [k, v] : a.headers) r.headers.set(k, v);
                platform::RequestStep step =
                    a.status >= 400 ? platform::RequestStep::reject(platform::VexoException::badResponse(o, r))
                                    : platform::RequestStep::resolve(std::move(r));
                if (key == self->held) {
                    self->waiting.emplace_back();
                    auto f = self->waiting.back().future();
                    self->stepsHeld.push_back(std::move(step));
                    return f;
                }
                return platform::makeReadyFuture(std::move(step));
            }));
    }
    void releaseAll() {
        for (std::size_t i = 0; i < waiting.size(); ++i) waiting[i].setValue(std::move(stepsHeld[i]));
        waiting.clear();
        stepsHeld.clear();
    }
};

struct SavedExport {
    std::vector<unsigned char> bytes;
    std::string fileName;
    std::optional<platform::ShareOrigin> origin;
    std::string mimeType;
    std::optional<std::string> subject;
};

class FakeSaver final : public ExportFileSaver {
public:
    platform::Future<ExportDelivery> deliver(Gtk::Widget&, std::vector<unsigned char> bytes, std::string fileName,
                                             std::optional<platform::ShareOrigin> origin, std::string mimeType,
                                             std::optional<std::string> subject) override {
        saved.push_back({std::move(bytes), std::move(fileName), origin, std::move(mimeType), std::move(subject)});
        return platform::makeReadyFuture(ExportDelivery::shared);
    }
    std::vector<SavedExport> saved;
};

// A photo loader that records what it was asked and answers a small image,
// or fails for an address holding "broken".
struct FakePhotos {
    std::vector<std::pair<std::string, int>> asked;
    CalibrationPhotoLoader loader() {
        return [this](const std::string& url, int width) -> platform::Future<platform::PixbufPtr> {
            asked.emplace_back(url, width);
            if (url.find("broken") != std::string::npos)
                return platform::makeFailedFuture<platform::PixbufPtr>(std::runtime_error("no"));
            return platform::makeReadyFuture(
                platform::adoptPixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 30)));
        };
    }
};

inline Json textSchema() {
    return Json{{"version", 1},
                {"fields", Json::array({Json{{"key", "notes"}, {"type", "text"}, {"label", "Notes"}, {"required", true}}})}};
}

// The round detail as the backend sends it; tests change it as they go.
inline Json roundDetail(int cases = 3) {
    Json list = Json::array();
    for (int i = 0; i < cases; ++i) {
        const std::string letter(1, static_cast<char>('A' + i));
        list.push_back(Json{{"slot_id", "s" + std::to_string(i + 1)},
                            {"label", "Case " + letter},
                            {"procedure_category_ids", Json::array()},
                            {"title", i == 0 ? "Molar endo" : ""},
                            {"source", Json{{"course_name", "Endo II"}, {"submitted_at", "2025-09-02T12:00:00Z"}}}});
    }
    return Json{{"round",
                 Json{{"id", "r1"},
                      {"name", "Fall endo calibration"},
                      {"status", "open"},
                      {"reveal_policy", "after_submit"},
                      {"template_name", "Endo rubric"},
                      {"template_version", 2},
                      {"school_space_id", "school-1"},
                      {"due_at", "2025-09-05T15:00:00Z"},
                      {"show_case_text", false}}},
                {"role", "grader"},
                {"is_participant", true},
                {"can_grade", true},
                {"report_access", Json{{"allowed", false}, {"reason", "after_submit"}}},
                {"schema_json", textSchema()},
                {"cases", list},
                {"my_grades", Json::array()},
                {"progress", Json{{"participants", 5}, {"submitted", 4}}},
                {"participants", Json::array()}};
}

inline Json summary(const std::string& id, const std::string& status, bool submitted, int graded = 0) {
    Json r{{"id", id}, {"name", "Round " + id}, {"status", status}, {"cases", 4}, {"my_graded", graded}};
    if (submitted) r["my_submitted_at"] = "2025-09-03T10:00:00Z";
    if (status == "closed") r["closed_at"] = "2025-09-09T10:00:00Z";
    return r;
}

class CalibrationPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        dir = std::filesystem::temp_directory_path() /
              ("calibration-pages-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const auto path = (dir / "quorvane.db").string();
        drafts = std::make_shared<CbdeDraftStore>(
            CbdeDraftStore::DatabaseSource([path] { return platform::DatabaseFactory::open(path); }));
        detail = roundDetail();
        backend.routes["GET /calibration_rounds/r1"] = [this](const platform::RequestOptions&) {
            return Answer{200, Json{{"data", detail}}};
        };
        backend.routes["GET /calibration_rounds"] = [this](const platform::RequestOptions&) {
            return Answer{200, Json{{"data", rounds}}};
        };
        backend.routes["GET /calibration_rounds/r1/cases/s1/photos"] = [this](const platform::RequestOptions&) {
            return Answer{200, Json{{"data", photos}}};
        };
        for (const char* slot : {"s2", "s3"})
            backend.routes[std::string("GET /calibration_rounds/r1/cases/") + slot + "/photos"] =
                [](const platform::RequestOptions&) { return Answer{200, Json{{"data", Json{{"photos", Json::array()}}}}}; };
    }
    void TearDown() override {
        backend.releaseAll();
        window.reset();
        router.reset();
        container.reset();
        fx.loop.runUntilIdle();
        platform::DatabaseFactory::closeAll().ignore();
        fx.loop.runUntilIdle();
        std::filesystem::remove_all(dir);
    }

    void start(const std::string& location, int width = 1000, int height = 800) {
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:9";
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        backend.install(api);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(
            calibrationApiProvider.overrideWithValue(std::make_shared<CalibrationApi>(api, nullptr, nullptr)));
        o.overrides.push_back(startupWorkReleasedProvider.overrideWith([] { return std::make_shared<ClosedGate>(); }));
        o.overrides.push_back(currentUserIdProvider.overrideWith([](platform::Ref ref) { return ref.watch(member); }));
        o.overrides.push_back(myCalibrationRoundsProvider.overrideWith(buildMyCalibrationRounds));
        o.overrides.push_back(procedureCategoriesProvider.overrideWithValue(std::vector<ProcedureCategoryModel>{}));
        o.overrides.push_back(exportFileSaverProvider.overrideWithValue(saver));
        o.overrides.push_back(calibrationCreateClockProvider.overrideWithValue(&clock));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        platform::notifier(*container, startupWorkReleasedProvider)->setState(true);
        platform::RouterConfig rc;
        rc.initialLocation = location;
        auto param = [](const platform::RouterState& s, const char* k) { return s.pathParameter(k).value_or(""); };
        platform::GoRoute grade{.path = "cases/:slotId",
                                .name = "calibration-grade",
                                .builder = [this, param](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                    return Gtk::make_managed<CalibrationGradePage>(*container, param(s, "roundId"),
                                                                                   param(s, "slotId"), drafts);
                                }};
        platform::GoRoute report{.path = "report",
                                 .name = "calibration-report",
                                 .builder = [this, param](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                     return Gtk::make_managed<CalibrationReportPage>(*container, param(s, "roundId"));
                                 }};
        platform::GoRoute round{.path = "rounds/:roundId",
                                .name = "calibration-round",
                                .builder = [this, param](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                    return Gtk::make_managed<CalibrationRoundPage>(*container, param(s, "roundId"));
                                },
                                .routes = {grade, report}};
        platform::GoRoute create{.path = "schools/:schoolId/new",
                                 .name = "calibration-new-round",
                                 .builder = [this, param](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                     return Gtk::make_managed<CreateCalibrationRoundPage>(*container, param(s, "schoolId"));
                                 }};
        platform::GoRoute exemplars{.path = "schools/:schoolId/exemplars",
                                    .name = "calibration-exemplars",
                                    .builder = [this, param](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                                        return Gtk::make_managed<CalibrationExemplarsPage>(*container, param(s, "schoolId"));
                                    }};
        rc.routes = {{.path = "/",
                      .name = "home",
                      .builder = [](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                          return Gtk::make_managed<Gtk::Label>("home");
                      }},
                     {.path = "/calibration",
                      .name = "calibration",
                      .builder = [this](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                          return Gtk::make_managed<MyCalibrationPage>(*container);
                      },
                      .routes = {round, create, exemplars}},
                     // The school's calibration tab, as its administration page holds it.
                     {.path = "/school/:schoolId",
                      .name = "school-calibration",
                      .builder = [this, param](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                          return Gtk::make_managed<CalibrationSection>(*container, param(s, "schoolId"));
                      }}};
        router = platform::Router::create(std::move(rc));
        router->attachContainer(container.get());
        auto hosted = viewtest::hostedWindow(*container, *platform::createNavigator(router), width, height);
        window = std::move(hosted.window);
        snacks = hosted.snacks;
        settle();
    }
    void settle(int rounds = 8) { viewtest::settle(fx.loop, rounds); }
    // The path of the page on top, pushed or gone to.
    std::string topPath() const { return router && router->top() ? router->top()->state.path() : ""; }

    template <class W>
    W* shown() {
        W* found = nullptr;
        for (auto* w : uitest::descendantsOf<Gtk::Widget>(*window))
            if (auto* page = dynamic_cast<W*>(w); page && page->get_mapped()) found = page;
        return found;
    }
    Gtk::Button* button(const std::string& key) {
        auto found = viewtest::findAll(window.get(), key);
        return found.empty() ? nullptr : dynamic_cast<Gtk::Button*>(found.back());
    }
    // The shown button whose label (or only label inside) reads `text`.
    Gtk::Button* buttonLabelled(const std::string& text) {
        for (auto* b : uitest::descendantsOf<Gtk::Button>(*window)) {
            if (!b->get_mapped()) continue;
            if (b->get_label() == text) return b;
        }
        return nullptr;
    }
    bool shows(const std::string& text) { return viewtest::showsText(window.get(), text); }
    void setMember(std::optional<std::string> id) {
        platform::notifier(*container, member)->setState(std::move(id));
        settle();
    }
    // What the store holds under the draft name, read with a fresh store.
    std::optional<Json> storedDraft(const std::string& key) {
        auto f = drafts->loadDraft(key);
        for (int i = 0; i < 200 && !f.isReady(); ++i) {
            fx.loop.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return f.isReady() && !f.hasError() ? f.get() : std::nullopt;
    }
    template <class P>
    bool waitFor(P done) {
        for (int i = 0; i < 300 && !done(); ++i) {
            settle(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        settle();
        return done();
    }

    error_reporting_test::ServiceFixture fx;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    ScriptedBackend backend;
    std::shared_ptr<FakeSaver> saver = std::make_shared<FakeSaver>();
    platform::FixedClock clock{platform::DateTime::local(2025, 9, 1, 10, 0)};
    std::shared_ptr<CbdeDraftStore> drafts;
    std::filesystem::path dir;
    Json detail;
    Json rounds = Json::array();
    Json photos = Json{{"photos", Json::array()}};
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snacks = nullptr;
};

}  // namespace quorvane::calibration_test

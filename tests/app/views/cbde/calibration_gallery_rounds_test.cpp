// The case photo gallery (notices, withheld texts, counter and caption, the
// medium address in the strip and the original in the full-window viewer,
// Left and Right, Escape) and the member's rounds (sections, status lines,
// the rail label and the count, a failed load said with Retry).
#include <httplib.h>

#include <mutex>
#include <thread>

#include "app/services/image/photo_disk_cache.h"
#include "app/views/cbde/calibration/calibration_nav_entry.h"
#include "app/views/main/nav/c_nav_item.h"
#include "tests/app/views/cbde/calibration_pages_fixture.h"

namespace quorvane::calibration_test {
namespace {

CalibrationPhoto photo(std::optional<std::string> tooth = std::nullopt, std::optional<std::string> stage = std::nullopt,
                       std::optional<std::string> caption = std::nullopt) {
    CalibrationPhoto p;
    p.url = "https://storage.example/o.jpg";
    p.toothNumber = std::move(tooth);
    p.procedureStage = std::move(stage);
    p.caption = std::move(caption);
    return p;
}

TEST(CalibrationPhotoTexts, TheWithheldTextByCountAndReason) {
    struct Row {
        int count;
        std::optional<std::string> reason;
        std::string text;
    };
    for (const Row& r : std::vector<Row>{
             {2, std::string("no_photo_access"), "2 photos withheld: case photos are shown to current school faculty only."},
             {1, std::nullopt, "1 photo withheld pending privacy review."},
             {3, std::string("consent_pending"), "3 photos withheld pending privacy review."}}) {
        CalibrationPhotoSet set;
        set.withheld = true;
        set.withheldCount = r.count;
        set.reason = r.reason;
        EXPECT_EQ(calibrationWithheldText(set), r.text);
    }
}

TEST(CalibrationPhotoTexts, TheCounterCarriesTheCaptionWhenThereIsOne) {
    const std::vector<CalibrationPhoto> three{photo(std::string("14")), photo(), photo(std::string("3"), std::string("Final"), std::string("Mesial"))};
    EXPECT_EQ(calibrationPhotoCounter(three, 0), "1/3 · Tooth 14");
    EXPECT_EQ(calibrationPhotoCounter(three, 1), "Photo 2 of 3");
    EXPECT_EQ(calibrationPhotoCounter(three, 2), "3/3 · Tooth 3 · Final · Mesial");
    // The index is kept within the list.
    EXPECT_EQ(calibrationPhotoCounter(three, 7), "3/3 · Tooth 3 · Final · Mesial");
    EXPECT_EQ(calibrationPhotoCaption(photo(std::string(""), std::string(""), std::string("Bitewing"))), "Bitewing");
}

class CalibrationGalleryTest : public CalibrationPagesTest {
protected:
    void showGallery(Json set) {
        photos = std::move(set);
        start("/");
        gallery = Gtk::make_managed<CalibrationPhotoGallery>(*container, "r1", "s1", 200, fake.loader());
        extra = std::make_unique<Gtk::Window>();
        extra->set_default_size(600, 400);
        auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        holder->pack_start(*gallery, Gtk::PACK_SHRINK);
        platform::ProviderScope::attach(*extra, *container);
        extra->add(*holder);
        extra->show_all();
        settle();
    }
    void TearDown() override {
        extra.reset();
        CalibrationPagesTest::TearDown();
    }
    FakePhotos fake;
    CalibrationPhotoGallery* gallery = nullptr;
    std::unique_ptr<Gtk::Window> extra;
};

TEST_F(CalibrationGalleryTest, NoPhotosSaysSoAndWithheldOnesSayWhy) {
    struct Row {
        Json set;
        std::string icon, text;
    };
    for (const Row& r : std::vector<Row>{
             {Json{{"photos", Json::array()}}, "image", "This case has no photos."},
             {Json{{"photos", Json::array()}, {"withheld", true}, {"withheld_count", 2}, {"reason", "no_photo_access"}},
              "visibility_off", "2 photos withheld: case photos are shown to current school faculty only."}}) {
        SCOPED_TRACE(r.text);
        photos = r.set;
        if (!container) showGallery(r.set);
        platform::invalidate(*container, calibrationCasePhotosProvider({"r1", "s1"}));
        settle();
        ASSERT_EQ(gallery->shownState(), "photos");
        ASSERT_NE(gallery->view(), nullptr);
        EXPECT_EQ(gallery->view()->noticeText(), r.text);
        EXPECT_EQ(gallery->view()->noticeIcon(), r.icon);
        EXPECT_EQ(gallery->view()->carousel(), nullptr);
    }
}

TEST_F(CalibrationGalleryTest, TheStripShowsTheMediumAddressAndTheViewerTheOriginal) {
    showGallery(Json{{"photos", Json::array({Json{{"urls", {{"original", "https://storage.example/a.jpg"}, {"medium", "https://storage.example/a-m.jpg"}}}, {"tooth_number", "14"}},
                                             Json{{"url", "https://storage.example/b.jpg"}, {"urls", {{"medium", "https://storage.example/b-m.jpg"}}}},
                                             Json{{"url", "https://storage.example/broken.jpg"}}})},
                     {"withheld", true},
                     {"withheld_count", 1}});
    ASSERT_EQ(gallery->shownState(), "photos");
    CalibrationPhotoGalleryView* view = gallery->view();
    ASSERT_NE(view->carousel(), nullptr);
    EXPECT_EQ(view->counterText(), "1/3 · Tooth 14");
    EXPECT_EQ(view->withheldText(), std::string("1 photo withheld pending privacy review."));
    std::vector<std::string> asked;
    for (const auto& [url, width] : fake.asked) asked.push_back(url);
    EXPECT_EQ(asked, (std::vector<std::string>{"https://storage.example/a-m.jpg", "https://storage.example/b-m.jpg",
                                               "https://storage.example/broken.jpg"}));
    ASSERT_EQ(view->pages().size(), 3u);
    EXPECT_EQ(view->pages()[0]->state(), "shown");
    EXPECT_EQ(view->pages()[2]->state(), "broken");
    EXPECT_EQ(atk_object_get_name(view->carousel()->get_accessible()->gobj()),
              std::string("Case photo 1 of 3. Swipe for more, double tap to open full screen."));
    view->carousel()->next();
    settle();
    EXPECT_EQ(view->index(), 1u);
    EXPECT_EQ(view->counterText(), "Photo 2 of 3");
    EXPECT_EQ(atk_object_get_name(view->carousel()->get_accessible()->gobj()),
              std::string("Case photo 2 of 3. Swipe for more, double tap to open full screen."));
}

TEST_F(CalibrationGalleryTest, ALoadFailureOffersRetry) {
    backend.routes["GET /calibration_rounds/r1/cases/s1/photos"] = [](const platform::RequestOptions&) {
        return Answer{500, Json{{"error", "Photos are resting."}}};
    };
    showGallery(Json::object());
    ASSERT_EQ(gallery->shownState(), "error");
    EXPECT_EQ(gallery->errorText().rfind("Photos could not be loaded. ", 0), 0u);
    backend.routes["GET /calibration_rounds/r1/cases/s1/photos"] = [](const platform::RequestOptions&) {
        return Answer{200, Json{{"data", Json{{"photos", Json::array()}}}}};
    };
    const int before = backend.asked["GET /calibration_rounds/r1/cases/s1/photos"];
    Gtk::Button* retry = nullptr;
    for (auto* b : uitest::descendantsOf<Gtk::Button>(*gallery))
        if (b->get_label() == "Retry") retry = b;
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    settle();
    EXPECT_EQ(backend.asked["GET /calibration_rounds/r1/cases/s1/photos"], before + 1);
    EXPECT_EQ(gallery->shownState(), "photos");
}

// The grading page in the main window: the viewer opens over it.
TEST_F(CalibrationPagesTest, TheFullScreenViewerOpensAtThePhotoOnShowWithTheOriginals) {
    photos = Json{{"photos", Json::array({Json{{"url", "https://storage.example/a.jpg"}, {"urls", {{"medium", "https://storage.example/a-m.jpg"}}}},
                                          Json{{"url", "https://storage.example/b.jpg"}, {"urls", {{"medium", "https://storage.example/b-m.jpg"}}}}})}};
    start("/calibration/rounds/r1/cases/s1");
    auto* view = shown<CalibrationPhotoGalleryView>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->carousel(), nullptr);
    // The keyboard pages the strip.
    viewtest::giveToplevelFocus(*window);
    auto pages = viewtest::findAll(view->carousel(), "carousel-pages");
    ASSERT_FALSE(pages.empty());
    pages.front()->grab_focus();
    settle();
    viewtest::sendKey(*window, fx.loop, GDK_KEY_Right);
    settle();
    ASSERT_EQ(view->index(), 1u);
    EXPECT_EQ(view->counterText(), "Photo 2 of 2");
    viewtest::sendKey(*window, fx.loop, GDK_KEY_Left);
    settle();
    EXPECT_EQ(view->index(), 0u);
    viewtest::sendKey(*window, fx.loop, GDK_KEY_Right);
    settle();
    ASSERT_EQ(view->index(), 1u);
    view->fullScreenButton()->clicked();
    settle();
    auto* full = shown<CalibrationFullScreenGallery>();
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(shows("Case photos"));
    EXPECT_EQ(full->carousel()->currentPage(), 1u);
    ASSERT_EQ(full->pages().size(), 2u);
    EXPECT_EQ(full->pages()[1]->url(), "https://storage.example/b.jpg");
    EXPECT_EQ(full->pages()[0]->url(), "https://storage.example/a.jpg");
    // Swipes in the viewer leave the strip where it was.
    full->carousel()->previous();
    settle();
    viewtest::sendKey(*window, fx.loop, GDK_KEY_Escape);
    settle();
    EXPECT_EQ(shown<CalibrationFullScreenGallery>(), nullptr);
    ASSERT_NE(shown<CalibrationPhotoGalleryView>(), nullptr);
    EXPECT_EQ(shown<CalibrationPhotoGalleryView>()->index(), 1u);
}


// The app's loader over loopback: the bearer only to the API's own origin,
// none to any other host; a photo that fails is reported nowhere.
class CalibrationPhotoLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        GdkPixbuf* pixels = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 8, 6);
        gdk_pixbuf_fill(pixels, 0x336699ff);
        gchar* buffer = nullptr;
        gsize size = 0;
        ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixels, &buffer, &size, "png", nullptr, nullptr));
        png.assign(buffer, buffer + size);
        g_free(buffer);
        g_object_unref(pixels);
        server.Get(R"(/photos/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            seen[req.matches[1]] = req.get_header_value("Authorization");
            if (std::string(req.matches[1]).find("missing") != std::string::npos) {
                res.status = 404;
                return;
            }
            res.set_content(png, "image/png");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        server.stop();
        thread.join();
    }
    platform::PixbufPtr load(const std::string& url, bool& failed) {
        ApiConfig api;
        api.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
        auto loader = calibrationPhotoLoader(api, [] { return std::optional<std::string>("member-token"); },
                                             std::make_shared<PhotoDiskCache>(PhotoDiskCacheSettings{.onDisk = false}));
        auto f = loader(url, 0);
        for (int i = 0; i < 500 && !f.isReady(); ++i) {
            fx.loop.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        failed = !f.isReady() || f.hasError();
        return failed ? nullptr : f.get();
    }
    std::string authorizationOf(const std::string& name) {
        std::lock_guard lock(mutex);
        return seen.count(name) ? seen[name] : "<not asked>";
    }

    error_reporting_test::ServiceFixture fx;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string png;
    std::mutex mutex;
    std::map<std::string, std::string> seen;
};

TEST_F(CalibrationPhotoLoaderTest, TheBearerGoesOnlyToTheApisOwnOrigin) {
    bool failed = false;
    auto own = load("http://127.0.0.1:" + std::to_string(port) + "/photos/own.png", failed);
    ASSERT_FALSE(failed);
    ASSERT_TRUE(own);
    EXPECT_EQ(gdk_pixbuf_get_width(own.get()), 8);
    EXPECT_EQ(authorizationOf("own.png"), "Bearer member-token");
    // Another origin (the same machine by another name) gets no token.
    auto other = load("http://localhost:" + std::to_string(port) + "/photos/other.png?X-Goog-Signature=abc", failed);
    ASSERT_FALSE(failed);
    EXPECT_EQ(authorizationOf("other.png"), "");
}

TEST_F(CalibrationPhotoLoaderTest, AFailedPhotoIsReportedNowhere) {
    bool failed = false;
    load("http://localhost:" + std::to_string(port) + "/photos/missing-secret-case.png", failed);
    EXPECT_TRUE(failed);
    fx.deliver();
    for (const auto& envelope : fx.ingest.received())
        EXPECT_EQ(envelope.body.find("missing-secret-case"), std::string::npos);
}

TEST(MyCalibrationTexts, TheStatusLineByTheRoundsState) {
    CalibrationRoundSummary open;
    open.myGraded = 1;
    open.cases = 4;
    EXPECT_EQ(myCalibrationStatusLine(open), "1 of 4 graded");
    open.dueAt = platform::DateTime::utc(2025, 9, 5, 15);
    EXPECT_EQ(myCalibrationStatusLine(open), "1 of 4 graded · due " + calibrationShortDate(open.dueAt));
    EXPECT_EQ(myCalibrationSubtitle(open), myCalibrationStatusLine(open));
    open.schoolName = "Lakeside Dental School";
    EXPECT_EQ(myCalibrationSubtitle(open), "Lakeside Dental School\n" + myCalibrationStatusLine(open));
    CalibrationRoundSummary submitted = open;
    submitted.mySubmittedAt = platform::DateTime::utc(2025, 9, 3);
    EXPECT_EQ(myCalibrationStatusLine(submitted), "Submitted");
    CalibrationRoundSummary closed;
    closed.status = "closed";
    EXPECT_EQ(myCalibrationStatusLine(closed), "Closed ");
    closed.closedAt = platform::DateTime::utc(2025, 9, 9, 12);
    EXPECT_EQ(myCalibrationStatusLine(closed), "Closed " + calibrationShortDate(closed.closedAt));
    EXPECT_EQ(calibrationRailLabel(0), "Calibration");
    EXPECT_EQ(calibrationRailLabel(2), "Calibration (2)");
}

class MyCalibrationTest : public CalibrationPagesTest {
protected:
    MyCalibrationPage* page() { return shown<MyCalibrationPage>(); }
    void placeRailItem() {
        railHolder = std::make_unique<Gtk::Window>();
        railBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        railBox->pack_start(*calibrationRailItemFactory()(RailItemInputs{false, false, [] {}}), Gtk::PACK_SHRINK);
        platform::ProviderScope::attach(*railHolder, *container);
        railHolder->add(*railBox);
        railHolder->show_all();
        settle();
    }
    CNavItem* railItem() {
        auto items = uitest::descendantsOf<CNavItem>(*railBox);
        return items.empty() ? nullptr : items.front();
    }
    void TearDown() override {
        railHolder.reset();
        CalibrationPagesTest::TearDown();
    }
    std::unique_ptr<Gtk::Window> railHolder;
    Gtk::Box* railBox = nullptr;
};

TEST_F(MyCalibrationTest, TheRoundsSplitIntoToDoAndDoneInTheBackendsOrder) {
    rounds = Json::array({summary("r1", "open", false, 1), summary("r2", "closed", false), summary("r3", "open", true),
                          summary("r4", "open", false)});
    rounds[0]["school_name"] = "Lakeside Dental School";
    start("/calibration");
    placeRailItem();
    ASSERT_TRUE(page() && page()->shownState() == "list");
    EXPECT_EQ(page()->sectionTitles(), (std::vector<std::string>{"To do", "Submitted and closed"}));
    std::vector<std::string> todo, done;
    for (auto* t : page()->tiles("To do")) todo.push_back(t->roundId());
    for (auto* t : page()->tiles("Submitted and closed")) done.push_back(t->roundId());
    EXPECT_EQ(todo, (std::vector<std::string>{"r1", "r4"}));
    EXPECT_EQ(done, (std::vector<std::string>{"r2", "r3"}));
    EXPECT_EQ(page()->tiles("To do")[0]->subtitle(), "Lakeside Dental School\n1 of 4 graded");
    EXPECT_EQ(page()->tiles("Submitted and closed")[1]->subtitle(), "Submitted");
    EXPECT_EQ(page()->tiles("To do")[0]->get_name(), "my-calibration-round-r1");
    EXPECT_TRUE(shows("Grade the same anonymized cases as your colleagues, blind. Calibration grades never count "
                      "toward a student."));
    ASSERT_NE(railItem(), nullptr);
    EXPECT_EQ(railItem()->label(), "Calibration (2)");
    EXPECT_EQ(calibrationOpenCount(*container), 2);

    // Opening a round, and coming back, asks for the list again.
    const int before = backend.asked["GET /calibration_rounds"];
    page()->tiles("To do")[0]->clicked();
    settle();
    EXPECT_EQ(topPath(), "/calibration/rounds/r1");
    rounds[0] = summary("r1", "open", true, 4);
    router->pop();
    settle();
    EXPECT_EQ(backend.asked["GET /calibration_rounds"], before + 1);
    EXPECT_EQ(page()->tiles("To do").size(), 1u);
    EXPECT_EQ(railItem()->label(), "Calibration (1)");
}

TEST_F(MyCalibrationTest, TheRailLabelAndTheCountByOpenRounds) {
    struct Row {
        Json list;
        std::optional<int> count;
        std::optional<std::string> label;
    };
    Json hundred = Json::array();
    for (int i = 0; i < 100; ++i) hundred.push_back(summary("r" + std::to_string(i), "open", false));
    for (const Row& r : std::vector<Row>{
             {Json::array(), std::nullopt, std::nullopt},
             {Json::array({summary("a", "closed", false), summary("b", "open", true)}), 0, "Calibration"},
             {Json::array({summary("a", "open", false), summary("b", "open", false), summary("c", "closed", false)}), 2,
              "Calibration (2)"},
             {hundred, 100, "Calibration (100)"}}) {
        SCOPED_TRACE(r.list.size());
        rounds = r.list;
        if (!container) {
            start("/calibration");
            placeRailItem();
        }
        platform::invalidate(*container, myCalibrationRoundsProvider);
        settle();
        EXPECT_EQ(calibrationOpenCount(*container), r.count);
        EXPECT_EQ(railItem() != nullptr, r.label.has_value());
        if (railItem()) EXPECT_EQ(railItem()->label(), *r.label);
        // No rounds: the item takes no space.
        auto* item = uitest::descendantsOf<CalibrationRailItem>(*railBox).front();
        EXPECT_EQ(item->get_visible(), r.label.has_value());
    }
}

TEST_F(MyCalibrationTest, NoRoundsSaysSoAndAFailedLoadSaysWhyWithRetry) {
    start("/calibration");
    placeRailItem();
    ASSERT_TRUE(page());
    EXPECT_EQ(page()->shownState(), "empty");
    EXPECT_EQ(page()->messageText(), "You haven't been invited to a calibration round.");

    backend.routes["GET /calibration_rounds"] = [](const platform::RequestOptions&) {
        return Answer{503, Json{{"error", "Service unavailable"}, {"code", "calibration_unavailable"}}};
    };
    platform::invalidate(*container, myCalibrationRoundsProvider);
    settle();
    EXPECT_EQ(page()->shownState(), "error");
    EXPECT_EQ(page()->messageText(), "Calibration isn't available yet.");
    // The navigation still reads no rounds.
    EXPECT_EQ(calibrationOpenCount(*container), std::nullopt);
    EXPECT_EQ(railItem(), nullptr);

    rounds = Json::array({summary("r1", "open", false)});
    backend.routes["GET /calibration_rounds"] = [this](const platform::RequestOptions&) {
        return Answer{200, Json{{"data", rounds}}};
    };
    Gtk::Button* retry = buttonLabelled("Retry");
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    settle();
    EXPECT_EQ(page()->shownState(), "list");
    ASSERT_NE(railItem(), nullptr);

    // Another member's failure is not this one's.
    backend.routes["GET /calibration_rounds"] = [](const platform::RequestOptions&) {
        return Answer{503, Json{{"error", "Service unavailable"}, {"code", "calibration_unavailable"}}};
    };
    platform::invalidate(*container, myCalibrationRoundsProvider);
    settle();
    EXPECT_EQ(myCalibrationRoundsFailure(*container) != nullptr, true);
    setMember(std::nullopt);
    EXPECT_EQ(myCalibrationRoundsFailure(*container), nullptr);
    EXPECT_EQ(page()->shownState(), "empty");
}

}  // namespace
}  // namespace quorvane::calibration_test

// The bug report and feature request dialogs in a real window under Xvfb,
// against loopback API and storage servers: one dialog at a time, the
// window's picture shown but sent only when ticked, the check of what
// happened, five attachments, waiting for uploads, the alerts, the chips'
// colours, the attachment tiles' cards and what assistive technology reads.
#include <gtkmm/checkbutton.h>
#include <gtkmm/image.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <cmath>

#include "app/config/theme/app_theme.h"
#include "app/config/theme/theme_style.h"
#include "app/services/error_reporting/route_template.h"
#include "app/views/bug_report/bug_report_dialog.h"
#include "app/views/feature_request/feature_request_dialog.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/services/support/support_loopback_fixture.h"
#include "tests/app/views/view_test_support.h"

namespace support_test {
namespace {

class FakePicker : public BugReportMediaPicker {
public:
    platform::Future<std::vector<AttachmentFile>> pick(Gtk::Widget&, int maxFiles) override {
        asked.push_back(maxFiles);
        return platform::makeReadyFuture(files);
    }
    std::vector<AttachmentFile> files;
    std::vector<int> asked;
};

void collectLabels(Gtk::Widget* w, std::vector<std::string>& out) {
    if (!w) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) collectLabels(child, out);
}

Color colorOfRgba(const GdkRGBA& c) {
    auto ch = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return Color::fromArgb(ch(c.alpha), ch(c.red), ch(c.green), ch(c.blue));
}

// A colour property of the widget's style, as it stands now.
Color styledColor(Gtk::Widget& w, const char* property) {
    GtkStyleContext* style = gtk_widget_get_style_context(w.gobj());
    GdkRGBA* rgba = nullptr;
    gtk_style_context_get(style, gtk_style_context_get_state(style), property, &rgba, nullptr);
    const Color out = rgba ? colorOfRgba(*rgba) : Color();
    if (rgba) gdk_rgba_free(rgba);
    return out;
}

int styledRadius(Gtk::Widget& w) {
    GtkStyleContext* style = gtk_widget_get_style_context(w.gobj());
    int radius = -1;
    gtk_style_context_get(style, gtk_style_context_get_state(style), "border-radius", &radius, nullptr);
    return radius;
}

// The colour of the chip's own icon (not its check mark).
Color chipIconColor(Gtk::Widget& chip) {
    std::vector<Gtk::Widget*> stack{&chip};
    while (!stack.empty()) {
        Gtk::Widget* w = stack.back();
        stack.pop_back();
        if (auto* image = dynamic_cast<Gtk::Image*>(w); image && image->get_style_context()->has_class("leading"))
            return styledColor(*image, "color");
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) stack.push_back(child);
    }
    ADD_FAILURE() << "the chip has no icon";
    return Color();
}

// Channels may differ by one where a fraction of 255 is rounded.
::testing::AssertionResult sameColor(Color got, Color want) {
    const bool close = std::abs(got.alpha() - want.alpha()) <= 1 && std::abs(got.red() - want.red()) <= 1 &&
                       std::abs(got.green() - want.green()) <= 1 && std::abs(got.blue() - want.blue()) <= 1;
    if (close) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got.hex() << " instead of " << want.hex();
}

struct ChipColourCase {
    std::string id;
    Color colour;      // the fill is this at 15 %
    Color iconColour;  // the icon while chosen
};

// Chooses each chip in turn: the chosen one is filled and its icon coloured,
// the others' icons are muted.
void expectChipColours(platform::ChoiceChips& chips, const std::vector<ChipColourCase>& cases,
                       platform::TestEventLoop& loop) {
    const Color muted = AppTheme::light().colorScheme.onSurfaceVariant;
    // The chips fade between colours; the test reads where they end.
    GtkSettings* settings = gtk_settings_get_default();
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    for (const ChipColourCase& chosen : cases) {
        if (!chips.chip(chosen.id)->selected()) chips.chip(chosen.id)->clicked();
        viewtest::settle(loop);
        ASSERT_EQ(chips.selected(), std::optional<std::string>(chosen.id));
        for (const ChipColourCase& c : cases) {
            Gtk::Widget& chip = *chips.chip(c.id);
            if (c.id == chosen.id) {
                EXPECT_TRUE(sameColor(styledColor(chip, "background-color"), c.colour.withOpacity(0.15))) << c.id;
                EXPECT_TRUE(sameColor(chipIconColor(chip), c.iconColour)) << c.id;
            } else {
                EXPECT_TRUE(sameColor(chipIconColor(chip), muted)) << c.id << " while " << chosen.id << " is chosen";
            }
        }
    }
    g_object_set(settings, "gtk-enable-animations", animations, nullptr);
}

std::string atkName(Gtk::Widget& w) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(w.gobj()));
    return name ? name : "";
}

int atkChildCount(Gtk::Widget& w) { return atk_object_get_n_accessible_children(gtk_widget_get_accessible(w.gobj())); }

std::vector<AtkRole> atkChildRoles(Gtk::Widget& w) {
    AtkObject* obj = gtk_widget_get_accessible(w.gobj());
    std::vector<AtkRole> roles;
    for (int i = 0; i < atk_object_get_n_accessible_children(obj); ++i) {
        AtkObject* child = atk_object_ref_accessible_child(obj, i);
        roles.push_back(atk_object_get_role(child));
        EXPECT_EQ(atk_object_get_parent(child), obj);
        g_object_unref(child);
    }
    return roles;
}

// Scrolls the form so `w` is in sight, for the screenshots.
void scrollFormTo(Gtk::Widget& w, platform::TestEventLoop& loop) {
    for (Gtk::Widget* p = w.get_parent(); p; p = p->get_parent())
        if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(p)) {
            auto adjustment = scroller->get_vadjustment();
            adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
        }
    viewtest::settle(loop);
}

bool insideNamed(Gtk::Widget* w, const std::string& name) {
    for (Gtk::Widget* p = w ? w->get_parent() : nullptr; p; p = p->get_parent())
        if (p->get_name() == name) return true;
    return false;
}

class BugReportDialogTest : public SupportLoopbackTest {
protected:
    void SetUp() override {
        SupportLoopbackTest::SetUp();
        viewtest::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
        loop.setAutoPumpFrames(true);
        addRoutePatterns({"/case/:caseId"});
        makeContainer(UserModel{.id = std::string("u1"), .email = std::string("ana@example.com")},
                      {bugReportMediaPickerProvider.overrideWithValue(
                          std::static_pointer_cast<BugReportMediaPicker>(picker))});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 900);
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        auto* snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* boundary = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        boundary->set_name(kAppScreenshotBoundaryKey);
        boundary->pack_start(*Gtk::make_managed<Gtk::Label>("A case with a photo"), Gtk::PACK_EXPAND_WIDGET);
        page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        boundary->pack_start(*page, Gtk::PACK_SHRINK);
        snackbars->add(*boundary);
        overlays->add(*snackbars);
        window->add(*overlays);
        window->show_all();
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
        resetRoutePatterns();
        SupportLoopbackTest::TearDown();
    }

    Gtk::Widget* one(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    template <class W>
    W* named(const std::string& name) {
        return dynamic_cast<W*>(one(name));
    }
    InputField* field(const char* key) {
        for (Gtk::Widget* w = one(key); w; w = w->get_parent())
            if (auto* f = dynamic_cast<InputField*>(w)) return f;
        return nullptr;
    }
    std::vector<std::string> labelsUnder(const std::string& name) {
        std::vector<std::string> out;
        collectLabels(one(name), out);
        return out;
    }
    bool shows(const std::string& name, const std::string& text) {
        auto labels = labelsUnder(name);
        return std::find(labels.begin(), labels.end(), text) != labels.end();
    }
    std::string buttonText(const char* name) {
        auto labels = labelsUnder(name);
        for (const auto& l : labels)
            if (!l.empty()) return l;
        auto* b = named<Gtk::Button>(name);
        return b ? b->get_label() : "";
    }
    // Never waits for a transfer that stalls on the storage gate.
    bool until(const std::function<bool()>& done) {
        for (int i = 0; i < 300 && !done(); ++i) {
            loop.runUntil(done, std::chrono::milliseconds(20));
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
        return done();
    }
    void pump() {
        for (int i = 0; i < 5; ++i) {
            loop.runUntil([] { return false; }, std::chrono::milliseconds(5));
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
    }
    platform::Future<void> open(const std::string& route = "/case/42?tab=photos#p1") {
        auto opened = openBugReportDialog(*page, route, container.get());
        EXPECT_TRUE(until([&] { return one("bug_report_dialog") != nullptr; }));
        return opened;
    }

    std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* page = nullptr;
};

TEST_F(BugReportDialogTest, OneAtATimeAndTheScreenshotIsSentOnlyWhenTicked) {
    submitAnswer = R"({"issueUrl":"https://t/BUG-9","issueNumber":9,"triage":{"queuePosition":3,"queueLength":5}})";
    auto first = open();
    auto second = openBugReportDialog(*page, "/", container.get());
    EXPECT_TRUE(second.isReady());
    viewtest::settle(loop);
    EXPECT_EQ(viewtest::findAll(window.get(), "bug_report_dialog").size(), 1u);
    EXPECT_TRUE(bugReportDialogOpen());

    // The route as its template, never the concrete path.
    EXPECT_TRUE(shows(BugReportDialog::kRoutePath, "Screen: /case/:caseId"));
    EXPECT_NE(one(BugReportDialog::kPrivacyNotice), nullptr);
    EXPECT_NE(one(BugReportDialog::kScreenshotPreview), nullptr);
    EXPECT_NE(one(BugReportDialog::kScreenshotWarning), nullptr);
    auto* include = named<Gtk::CheckButton>(BugReportDialog::kIncludeScreenshot);
    ASSERT_NE(include, nullptr);
    EXPECT_FALSE(include->get_active());
    EXPECT_TRUE(report->state().attachments.empty());
    viewtest::screenshotIfAsked(*window, "bug_report_dialog");

    // Without words and without the screenshot the check stops it.
    named<Gtk::Button>(BugReportDialog::kSubmitButton)->clicked();
    viewtest::settle(loop);
    ASSERT_NE(field(BugReportDialog::kWhatHappened), nullptr);
    EXPECT_EQ(field(BugReportDialog::kWhatHappened)->errorText(),
              std::optional<std::string>("Tell us what happened, or attach a screenshot"));
    EXPECT_EQ(api.count("/support/bug"), 0u);

    // Ticked, the screenshot alone passes and goes with the report.
    include->set_active(true);
    ASSERT_TRUE(until([&] { return report->state().attachments.size() == 1; }));
    EXPECT_EQ(report->state().attachments[0].status, BugReportAttachmentStatus::staged);
    EXPECT_EQ(puts(), 0u);
    named<Gtk::Button>(BugReportDialog::kSubmitButton)->clicked();
    ASSERT_TRUE(until([&] { return one(CDialog::kName) != nullptr; }));
    ASSERT_EQ(api.count("/support/bug"), 1u);
    Json body;
    for (const auto& r : api.requests())
        if (r.path == "/support/bug") body = Json::parse(r.body);
    EXPECT_EQ(body["whatHappened"], "Screen: /case/:caseId");
    ASSERT_EQ(body["attachments"].size(), 1u);
    EXPECT_EQ(body["attachments"][0]["contentType"], "image/png");
    EXPECT_EQ(storage.last().header("Content-Type"), "image/png");
    EXPECT_EQ(one("bug_report_dialog"), nullptr);
    EXPECT_TRUE(shows(CDialog::kName, "Thanks, we've got it"));
    EXPECT_TRUE(shows(CDialog::kName,
                      "It's 3rd in line out of 5 open reports, and we aim to respond within 3 business days. If we "
                      "need more details, or once it's fixed, we'll email you at ana@example.com."));
    EXPECT_TRUE(until([&] { return first.isReady(); }));
    EXPECT_FALSE(bugReportDialogOpen());
}

TEST_F(BugReportDialogTest, FiveAttachmentsFillItAndSubmitWaitsForUploads) {
    for (int i = 0; i < 6; ++i) picker->files.push_back(fileOf("clip" + std::to_string(i) + ".mp4", "mp4data"));
    stallUploads = true;
    auto opened = open("");
    EXPECT_EQ(one(BugReportDialog::kRoutePath), nullptr);
    EXPECT_EQ(buttonText(BugReportDialog::kAttachButton), "Attach screenshot or recording");
    named<Gtk::Button>(BugReportDialog::kAttachButton)->clicked();
    ASSERT_TRUE(until([&] { return report->state().attachments.size() == 5; }));
    EXPECT_EQ(picker->asked, (std::vector<int>{5}));
    pump();
    auto* attach = named<Gtk::Button>(BugReportDialog::kAttachButton);
    EXPECT_EQ(attach->get_label(), "Up to 5 files attached");
    EXPECT_FALSE(attach->get_sensitive());
    auto* submit = named<Gtk::Button>(BugReportDialog::kSubmitButton);
    EXPECT_TRUE(shows(BugReportDialog::kSubmitButton, "Waiting for uploads…"));
    EXPECT_FALSE(submit->get_sensitive());
    EXPECT_EQ(viewtest::findAll(window.get(), BugReportDialog::kTile).size(), 5u);
    // The sixth file was turned away in one snackbar.
    auto* snackbars = platform::SnackbarHost::of(*page);
    ASSERT_NE(snackbars, nullptr);
    EXPECT_EQ(snackbars->currentMessage(), "You can attach up to 5 files.");

    storage.openGate();
    ASSERT_TRUE(until([&] { return !report->state().hasUploadsInProgress(); }));
    viewtest::settle(loop);
    EXPECT_TRUE(shows(BugReportDialog::kSubmitButton, "Submit Bug"));
    EXPECT_TRUE(named<Gtk::Button>(BugReportDialog::kSubmitButton)->get_sensitive());
}

TEST_F(BugReportDialogTest, TheErrorAlertKeepsEverythingEntered) {
    submitStatus = 503;
    auto opened = open();
    auto* what = named<Gtk::TextView>(BugReportDialog::kWhatHappened);
    ASSERT_NE(what, nullptr);
    what->get_buffer()->set_text("The photo did not load");
    named<Gtk::TextView>(BugReportDialog::kWhatTrying)->get_buffer()->set_text("Open a case");
    named<Gtk::Button>(BugReportDialog::kSubmitButton)->clicked();
    ASSERT_TRUE(until([&] { return one(CDialog::kName) != nullptr; }));
    EXPECT_TRUE(shows(CDialog::kName, "Error"));
    EXPECT_TRUE(shows(CDialog::kName,
                      "Couldn't submit your report. Support submissions are temporarily unavailable. Your report has "
                      "not been submitted. Please try again later. Your report is still here."));
    EXPECT_NE(one("bug_report_dialog"), nullptr);
    EXPECT_EQ(field(BugReportDialog::kWhatHappened)->text(), "The photo did not load");
    EXPECT_EQ(field(BugReportDialog::kWhatTrying)->text(), "Open a case");
    Json body = Json::parse(api.last().body);
    EXPECT_EQ(body["whatHappened"], "The photo did not load\n\nScreen: /case/:caseId");
    EXPECT_EQ(body["whatTrying"], "Open a case");
}

TEST_F(BugReportDialogTest, AFeatureRequestNeedsAnImportanceAndAnAcceptedAnswerAlwaysThanks) {
    submitStatus = 201;
    submitAnswer = R"({"issueUrl":"https://t/FR-4","issueNumber":"4"})";
    auto opened = openFeatureRequestDialog(*page, container.get());
    ASSERT_TRUE(until([&] { return one("feature_request_dialog") != nullptr; }));
    named<Gtk::TextView>(FeatureRequestDialog::kGoal)->get_buffer()->set_text("Find cases by diagnosis");
    auto* chips = named<platform::ChoiceChips>(FeatureRequestDialog::kImportance);
    ASSERT_NE(chips, nullptr);
    // Tapping the chosen importance again clears it.
    chips->chip("daily_use")->clicked();
    viewtest::settle(loop);
    chips->chip("daily_use")->clicked();
    viewtest::settle(loop);
    named<Gtk::Button>(FeatureRequestDialog::kSubmitButton)->clicked();
    viewtest::settle(loop);
    EXPECT_EQ(platform::SnackbarHost::root()->currentMessage(), "Please select how important this is");
    EXPECT_EQ(api.count("/support/feature"), 0u);

    chips->chip("critical")->clicked();
    named<Gtk::Button>(FeatureRequestDialog::kSubmitButton)->clicked();
    ASSERT_TRUE(until([&] { return one(CDialog::kName) != nullptr; }));
    EXPECT_EQ(one("feature_request_dialog"), nullptr);
    EXPECT_TRUE(shows(CDialog::kName, "Thanks, we've got it"));
    Json body = Json::parse(api.last().body);
    EXPECT_EQ(body["importance"], "critical");
    EXPECT_EQ(body["featureType"], "enhancement");
    EXPECT_EQ(body["priority"], "medium");
    EXPECT_FALSE(body.contains("currentWorkaround"));
    EXPECT_TRUE(until([&] { return opened.isReady(); }));
}

TEST_F(BugReportDialogTest, SeverityChipsTakeTheirColours) {
    auto opened = open();
    auto* chips = named<platform::ChoiceChips>(BugReportDialog::kSeverity);
    ASSERT_NE(chips, nullptr);
    EXPECT_EQ(chips->selected(), std::optional<std::string>("annoying"));
    const Color warning = AppColors::light().warning;
    const Color error = AppTheme::light().colorScheme.error;
    expectChipColours(*chips,
                      {{"annoying", warning, warning},
                       {"blocking", error.withOpacity(0.7), error.withOpacity(0.7)},
                       {"critical", error, error}},
                      loop);
}

TEST_F(BugReportDialogTest, ImportanceChipsTakeTheirColours) {
    auto opened = openFeatureRequestDialog(*page, container.get());
    ASSERT_TRUE(until([&] { return one("feature_request_dialog") != nullptr; }));
    auto* chips = named<platform::ChoiceChips>(FeatureRequestDialog::kImportance);
    ASSERT_NE(chips, nullptr);
    const Color muted = AppTheme::light().colorScheme.onSurfaceVariant;
    const Color error = AppTheme::light().colorScheme.error;
    // Nothing chosen at first: every icon muted.
    for (const char* id : {"nice_to_have", "daily_use", "critical"})
        EXPECT_TRUE(sameColor(chipIconColor(*chips->chip(id)), muted)) << id;
    expectChipColours(*chips,
                      {{"nice_to_have", muted, muted}, {"daily_use", 0xFF3B82F6, 0xFF3B82F6}, {"critical", error, error}},
                      loop);
}

TEST_F(BugReportDialogTest, TheScreenshotTileShowsItsPreviewAndReadsAsOneNode) {
    auto opened = open();
    pump();
    const AppColors& tokens = AppColors::light();
    Gtk::Widget* shot = one(BugReportDialog::kScreenshotTile);
    ASSERT_NE(shot, nullptr);
    // The warning above it, in the warning text colour; the box unticked.
    Gtk::Widget* warning = one(BugReportDialog::kScreenshotWarning);
    ASSERT_NE(warning, nullptr);
    std::vector<Gtk::Widget*> warningParts = dynamic_cast<Gtk::Container*>(warning)->get_children();
    for (Gtk::Widget* part : warningParts) EXPECT_TRUE(sameColor(styledColor(*part, "color"), tokens.warningText));
    auto* include = named<Gtk::CheckButton>(BugReportDialog::kIncludeScreenshot);
    ASSERT_NE(include, nullptr);
    EXPECT_FALSE(include->get_active());
    EXPECT_TRUE(insideNamed(include, BugReportDialog::kScreenshotTile));

    // The preview sits inside the tile, 40 by 40.
    Gtk::Widget* preview = one(BugReportDialog::kScreenshotPreview);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(insideNamed(preview, BugReportDialog::kScreenshotTile));
    EXPECT_EQ(preview->get_allocated_width(), 40);
    EXPECT_EQ(preview->get_allocated_height(), 40);

    // The card: the card surface, a border in the card border colour, corners of 8.
    EXPECT_TRUE(sameColor(styledColor(*shot, "background-color"), tokens.cardSurface));
    EXPECT_TRUE(sameColor(styledColor(*shot, "border-top-color"), tokens.cardBorder));
    EXPECT_EQ(styledRadius(*shot), 8);

    // One node: the title and the size (checked once it is staged); only
    // the box is reachable inside.
    const std::string untickedName = atkName(*shot);
    EXPECT_EQ(atkChildRoles(*shot), (std::vector<AtkRole>{ATK_ROLE_CHECK_BOX}));
    scrollFormTo(*shot, loop);
    viewtest::screenshotIfAsked(*window, "bug_report_screenshot_tile");

    include->set_active(true);
    ASSERT_TRUE(until([&] { return report->state().attachments.size() == 1; }));
    pump();
    shot = one(BugReportDialog::kScreenshotTile);
    ASSERT_NE(shot, nullptr);
    const std::string size = formatAttachmentSize(report->state().attachments[0].sizeBytes);
    EXPECT_EQ(untickedName, "Screenshot of this screen, " + size);
    EXPECT_TRUE(insideNamed(one(BugReportDialog::kScreenshotPreview), BugReportDialog::kScreenshotTile));
    EXPECT_EQ(atkName(*shot), "Screenshot of this screen, " + size + " · Attached, sends with your report");
    EXPECT_EQ(atkChildCount(*shot), 2);
    EXPECT_EQ(atkChildRoles(*shot), (std::vector<AtkRole>{ATK_ROLE_CHECK_BOX, ATK_ROLE_PUSH_BUTTON}));
    EXPECT_TRUE(named<Gtk::CheckButton>(BugReportDialog::kIncludeScreenshot)->get_active());
}

// In a window 900 high the form grows so that the screen's picture and its
// tick show without scrolling, and the dialog still fits the window.
TEST_F(BugReportDialogTest, TheScreenshotsTickStandsAboveTheFold) {
    auto opened = open();
    pump();
    auto* include = named<Gtk::CheckButton>(BugReportDialog::kIncludeScreenshot);
    ASSERT_NE(include, nullptr);
    GtkWidget* scroller = gtk_widget_get_ancestor(GTK_WIDGET(include->gobj()), GTK_TYPE_SCROLLED_WINDOW);
    ASSERT_NE(scroller, nullptr);
    auto inWindow = [&](GtkWidget* w) {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(w, GTK_WIDGET(window->gobj()), 0, 0, &x, &y);
        return y;
    };
    EXPECT_TRUE(viewtest::runUntil(loop, [&] {
        const int tickBottom = inWindow(GTK_WIDGET(include->gobj())) + include->get_allocated_height();
        return tickBottom <= inWindow(scroller) + gtk_widget_get_allocated_height(scroller);
    })) << "the tick is " << inWindow(GTK_WIDGET(include->gobj())) << " down, the form ends at "
        << inWindow(scroller) + gtk_widget_get_allocated_height(scroller) << " (at most "
        << gtk_scrolled_window_get_max_content_height(GTK_SCROLLED_WINDOW(scroller)) << ", "
        << gtk_widget_get_allocated_height(scroller) << " high, in a window " << window->get_allocated_height()
        << " high)";
    EXPECT_LE(inWindow(scroller) + gtk_widget_get_allocated_height(scroller), window->get_allocated_height());
    Gtk::Widget* submit = one(BugReportDialog::kSubmitButton);
    ASSERT_NE(submit, nullptr);
    EXPECT_LE(inWindow(GTK_WIDGET(submit->gobj())) + submit->get_allocated_height(), window->get_allocated_height());
    // The design system's primary button.
    EXPECT_TRUE(submit->get_style_context()->has_class("m-button"));
    EXPECT_TRUE(submit->get_style_context()->has_class("primary"));
}

TEST_F(BugReportDialogTest, UploadingAndFailedTilesReadAsOneNodeWithTheirControls) {
    picker->files = {fileOf("clip.mp4", "mp4data")};
    stallUploads = true;
    auto opened = open("");
    named<Gtk::Button>(BugReportDialog::kAttachButton)->clicked();
    ASSERT_TRUE(until([&] { return report->state().attachments.size() == 1; }));
    pump();
    Gtk::Widget* tile = one(BugReportDialog::kTile);
    ASSERT_NE(tile, nullptr);
    // A tile without the screenshot has no preview.
    EXPECT_FALSE(insideNamed(one(BugReportDialog::kScreenshotPreview), BugReportDialog::kTile));
    const int percent = static_cast<int>(report->state().attachments[0].progress * 100 + 0.5);
    EXPECT_EQ(atkName(*tile), "clip.mp4, 7 B · Uploading " + std::to_string(percent) + "%");
    // The progress bar and the remove button; the labels are not read apart.
    EXPECT_EQ(atkChildRoles(*tile), (std::vector<AtkRole>{ATK_ROLE_PROGRESS_BAR, ATK_ROLE_PUSH_BUTTON}));
    EXPECT_TRUE(sameColor(styledColor(*tile, "border-top-color"), AppColors::light().cardBorder));
    storage.openGate();
    ASSERT_TRUE(until([&] { return !report->state().hasUploadsInProgress(); }));

    // A refused signing fails the next one: its border takes the error colour at 60 %.
    signStatus = 400;
    signBody = Json{{"error", "type_refused"}};
    picker->files = {fileOf("photo.png", "pngdata")};
    named<Gtk::Button>(BugReportDialog::kAttachButton)->clicked();
    ASSERT_TRUE(until([&] {
        return report->state().attachments.size() == 2 &&
               report->state().attachments[1].status == BugReportAttachmentStatus::failed;
    }));
    pump();
    auto tiles = viewtest::findAll(window.get(), BugReportDialog::kTile);
    ASSERT_EQ(tiles.size(), 2u);
    Gtk::Widget* failed = tiles[1];
    const std::string message = *report->state().attachments[1].errorMessage;
    EXPECT_EQ(atkName(*failed), "photo.png, " + message);
    EXPECT_EQ(atkChildRoles(*failed), (std::vector<AtkRole>{ATK_ROLE_PUSH_BUTTON, ATK_ROLE_PUSH_BUTTON}));
    EXPECT_TRUE(sameColor(styledColor(*failed, "border-top-color"),
                          AppTheme::light().colorScheme.error.withOpacity(0.6)));
    EXPECT_TRUE(sameColor(styledColor(*failed, "background-color"), AppColors::light().cardSurface));
    // The finished one: uploaded, the remove button alone.
    EXPECT_EQ(atkName(*tiles[0]), "clip.mp4, 7 B · Uploaded");
    EXPECT_EQ(atkChildCount(*tiles[0]), 1);
    scrollFormTo(*failed, loop);
    viewtest::screenshotIfAsked(*window, "bug_report_tiles");
}

TEST(BugReportDialogText, TheDescriptionAndTheCleanedError) {
    EXPECT_EQ(BugReportDialog::describeWithRoute("As typed ", ""), "As typed ");
    EXPECT_EQ(BugReportDialog::describeWithRoute("   ", "/feed"), "Screen: /feed");
    EXPECT_EQ(BugReportDialog::describeWithRoute("It broke", "/feed"), "It broke\n\nScreen: /feed");
    struct Case {
        std::optional<std::string> in;
        std::optional<std::string> out;
    };
    const std::string long200(200, 'a');
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt},
        {"https://api.quorvane.com/support/bug?x=1", std::nullopt},
        {"Exception:   Failed   at https://x.example/a b\n c", "Failed at b c"},
        {"  \t ", std::nullopt},
        {long200, std::string(139, 'a') + "…"},
        {std::string(140, 'b'), std::string(140, 'b')},
    };
    for (const Case& c : cases) EXPECT_EQ(BugReportDialog::_sanitizeError(c.in), c.out) << c.in.value_or("(none)");
}

TEST(FeatureRequestDialogText, TheGoalCheckCountsCharactersUntrimmed) {
    EXPECT_EQ(FeatureRequestDialog::checkGoal(""), std::optional<std::string>("Please describe your goal"));
    EXPECT_EQ(FeatureRequestDialog::checkGoal("Too short"),
              std::optional<std::string>("Please provide more details (at least 10 characters)"));
    EXPECT_EQ(FeatureRequestDialog::checkGoal("          "), std::nullopt);
    EXPECT_EQ(FeatureRequestDialog::checkGoal("Exactly 10"), std::nullopt);
}

}  // namespace
}  // namespace support_test

// The bug report and feature request dialogs in a real window under Xvfb,
// against loopback API and storage servers: one dialog at a time, the
// window's picture shown but sent only when ticked, the check of what
// happened, five attachments, waiting for uploads, and the alerts.
#include <gtkmm/checkbutton.h>
#include <gtkmm/textview.h>

#include "app/services/error_reporting/route_template.h"
#include "app/views/bug_report/bug_report_dialog.h"
#include "app/views/feature_request/feature_request_dialog.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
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

class BugReportDialogTest : public SupportLoopbackTest {
protected:
    void SetUp() override {
        SupportLoopbackTest::SetUp();
        viewtest::startGtk();
        loop.setAutoPumpFrames(true);
        addRoutePatterns({"/case/:caseId"});
        makeContainer(UserModel{.id = std::string("u1"), .email = std::string("ana@example.com")},
                      {bugReportMediaPickerProvider.overrideWithValue(
                          std::static_pointer_cast<BugReportMediaPicker>(picker))});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 900);
        auto* overlays = Gtk::manage(new platform::OverlayHost());
        auto* snackbars = Gtk::manage(new platform::SnackbarHost());
        auto* boundary = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        boundary->set_name(kAppScreenshotBoundaryKey);
        boundary->pack_start(*Gtk::manage(new Gtk::Label("A case with a photo")), Gtk::PACK_EXPAND_WIDGET);
        page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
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
                      "Your report is number 3 of 5 in our queue. We aim to respond within 3 business days. When "
                      "there's news, we'll email you at ana@example.com."));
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

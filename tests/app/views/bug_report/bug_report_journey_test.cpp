// A bug report from the real window against the local backend: signed in,
// Ctrl+Shift+U on the main page opens the report, the window's picture is
// ticked and one file attached, and Submit lands one report with both
// attachments and the route template; the thanks alert words the triage.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/textview.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/views/bug_report/bug_report_dialog.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "platform/state/providers.h"

namespace quorvane::authviewtest {
namespace {

class JourneyPicker : public BugReportMediaPicker {
public:
    platform::Future<std::vector<AttachmentFile>> pick(Gtk::Widget&, int) override {
        return platform::makeReadyFuture(files);
    }
    std::vector<AttachmentFile> files;
};

void labelsOf(Gtk::Widget* w, std::vector<std::string>& out) {
    if (!w) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) labelsOf(child, out);
}

class BugReportJourneyTest : public AppJourneyTest {
protected:
    bool showsText(const std::string& name, const std::string& text) {
        std::vector<std::string> labels;
        labelsOf(onScreen(name), labels);
        return std::find(labels.begin(), labels.end(), text) != labels.end();
    }
};

TEST_F(BugReportJourneyTest, TheShortcutFilesAReportWithTheScreenshotAndAFile) {
    auto picker = std::make_shared<JourneyPicker>();
    const std::string clip = dir + "/recording.mp4";
    std::ofstream(clip, std::ios::binary) << std::string(2048, 'm');
    picker->files.push_back(AttachmentFile::onDisk(clip));

    wireAsTheStartUp();
    openTheApp(1440, 900,
               {bugReportMediaPickerProvider.overrideWithValue(std::static_pointer_cast<BugReportMediaPicker>(picker))});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());

    viewtest::sendKey(*window, loop, GDK_KEY_U, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    ASSERT_TRUE(runAdvancing([&] { return onScreen("bug_report_dialog") != nullptr; }));
    EXPECT_NE(onScreen(BugReportDialog::kScreenshotPreview), nullptr);
    auto* include = dynamic_cast<Gtk::CheckButton*>(onScreen(BugReportDialog::kIncludeScreenshot));
    ASSERT_NE(include, nullptr);
    EXPECT_FALSE(include->get_active());
    include->set_active(true);
    viewtest::settle(loop);
    dynamic_cast<Gtk::Button*>(onScreen(BugReportDialog::kAttachButton))->clicked();
    ASSERT_TRUE(runAdvancing([&] {
        std::vector<std::string> labels;
        labelsOf(onScreen("bug_report_dialog"), labels);
        return std::find(labels.begin(), labels.end(), "2 KB · Uploaded") != labels.end();
    }));
    dynamic_cast<Gtk::TextView*>(onScreen(BugReportDialog::kWhatHappened))->get_buffer()->set_text("The feed froze");
    viewtest::screenshotIfAsked(*window, "bug_report_journey");
    dynamic_cast<Gtk::Button*>(onScreen(BugReportDialog::kSubmitButton))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return onScreen(CDialog::kName) != nullptr; }));
    EXPECT_EQ(onScreen("bug_report_dialog"), nullptr);
    EXPECT_TRUE(showsText(CDialog::kName, "Thanks, we've got it"));
    EXPECT_TRUE(showsText(CDialog::kName,
                          "It's next in line, and we aim to respond within 3 business days. If we need more "
                          "details, or once it's fixed, we'll email you at " + std::string(kDemoEmail) + "."));

    // What the backend kept, read as an administrator.
    httplib::Client admin("127.0.0.1", server->port());
    auto signedIn = admin.Post("/sso/public/auth/v2",
                               nlohmann::ordered_json{{"email", "alex.morgan@quorvane.test"}, {"password", kDemoPassword}}
                                   .dump(),
                               "application/json");
    ASSERT_TRUE(signedIn);
    const std::string token = nlohmann::ordered_json::parse(signedIn->body).value("access_token", "");
    auto kept = admin.Get("/support/submissions", httplib::Headers{{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->status, 200) << kept->body;
    auto reports = nlohmann::ordered_json::parse(kept->body)["data"];
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["attachments"].size(), 2u);
    EXPECT_EQ(reports[0]["attachments"][0]["filename"], "attachment_1.png");
    EXPECT_EQ(reports[0]["attachments"][1]["filename"], "attachment_2.mp4");
    EXPECT_EQ(reports[0]["whatHappened"], "The feed froze\n\nScreen: /");
    EXPECT_EQ(reports[0]["autoCapture"]["context"]["currentRoute"], "/");
    EXPECT_NE(reports[0]["autoCapture"]["environment"]["appVersion"], "unknown");
}

}  // namespace
}  // namespace quorvane::authviewtest

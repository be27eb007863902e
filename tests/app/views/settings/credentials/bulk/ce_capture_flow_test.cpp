// The capture's patient-information question opened over a page in the
// themed window, and the words it closes with.
#include "app/views/settings/credentials/bulk/ce_capture_flow.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "platform/async/test_event_loop.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

TEST(CeCaptureWordsTest, TheQuestionsTitleAndTheAddedMessage) {
    EXPECT_EQ(ceAttestTitle(1), "Read 1 certificate");
    EXPECT_EQ(ceAttestTitle(3), "Read 3 certificates");
    CeSummary required;
    required.countedHours = 12.5;
    required.requiredHours = 25;
    CeSummary open;
    open.countedHours = 7;
    struct Case {
        int saved;
        std::optional<CeSummary> summary;
        const char* text;
    };
    const Case cases[] = {
        {3, required, "Added 3. 12.5 of 25 hours for 2026."},
        {2, open, "Added 2. 7 hours for 2026."},
        {1, open, "Added. 7 hours for 2026."},
        {1, std::nullopt, "Added."},
        {4, std::nullopt, "Added 4."},
    };
    for (const auto& c : cases) EXPECT_EQ(ceAddedMessage(c.saved, c.summary, 2026), c.text);
}

class CeAttestDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 700);
        host = Gtk::make_managed<platform::OverlayHost>();
        page = Gtk::make_managed<Gtk::Label>("Home");
        host->add(*page);
        window->add(*host);
        window->show_all();
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        loop.runUntilIdle();
    }
    CeAttestDialog* shown() { return find(*window); }
    CeAttestDialog* find(Gtk::Widget& w) {
        if (auto* d = dynamic_cast<CeAttestDialog*>(&w)) return d;
        if (auto* c = dynamic_cast<Gtk::Container*>(&w))
            for (Gtk::Widget* child : c->get_children())
                if (auto* d = find(*child)) return d;
        return nullptr;
    }

    platform::TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
    platform::OverlayHost* host = nullptr;
    Gtk::Label* page = nullptr;
};

TEST_F(CeAttestDialogTest, ContinueOnlyOnceTickedAndCancelIsNo) {
    auto declined = showCeAttestDialog(*page, 3);
    viewtest::settle(loop);
    CeAttestDialog* dialog = shown();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title().get_text(), "Read 3 certificates");
    EXPECT_EQ(dialog->attest().get_name(), "ceCapture.attest");
    EXPECT_EQ(dialog->continueButton().get_name(), "ceCapture.attestContinue");
    EXPECT_FALSE(dialog->attest().get_active());
    EXPECT_FALSE(dialog->continueButton().get_sensitive());
    EXPECT_TRUE(dialog->attest().get_can_focus());
    EXPECT_TRUE(dialog->cancelButton().get_can_focus());
    dialog->continueButton().clicked();
    viewtest::settle(loop);
    EXPECT_FALSE(declined.isReady()) << "Continue does nothing before the tick";
    dialog->cancelButton().clicked();
    ASSERT_TRUE(loop.runUntil([&] { return declined.isReady(); }));
    EXPECT_FALSE(declined.get());
    viewtest::settle(loop);
    EXPECT_EQ(shown(), nullptr);

    auto confirmed = showCeAttestDialog(*page, 1);
    viewtest::settle(loop);
    dialog = shown();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title().get_text(), "Read 1 certificate");
    dialog->attest().set_active(true);
    EXPECT_TRUE(dialog->continueButton().get_sensitive());
    dialog->continueButton().clicked();
    ASSERT_TRUE(loop.runUntil([&] { return confirmed.isReady(); }));
    EXPECT_TRUE(confirmed.get());
}

}  // namespace
}  // namespace quorvane

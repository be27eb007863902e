// Asking Veska about a case as the application wired like main shows it,
// in a real window against the local backend, over server-sent events and
// over gRPC: the demo member signs in, opens a seeded case, presses
// "Ask Veska", chooses "Summarize this case" and reads the summary card as
// assistive technology is told it, copies the answer and sees the notice on
// the sheet (a refused copy's too); then asks again and closes the sheet
// with Escape while the answer streams, which ends the turn and the
// backend's writes of it. Then she picks a case from a case picker and
// fills in and confirms a new case's form, which the backend then lists
// among her cases.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <chrono>
#include <cmath>
#include <functional>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtkmm/drawingarea.h>

#include "app/config/router/app_router.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/grpc/transport/grpc_transport_config.h"
#include "app/views/veska_chat/genui/case_genui_sheet.h"
#include "app/views/veska_chat/genui/components/form_card.h"
#include "app/views/veska_chat/genui/components/veska_picker_shell.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/quorvane/m_icon.h"
#include "devserver/areas/assistant/assistant_api.h"
#include "devserver/areas/postable/posts_api.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/ui/pointer_events.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

void visibleLabels(Gtk::Widget* root, std::vector<Gtk::Label*>& out) {
    if (!root || dynamic_cast<MIcon*>(root) || !root->get_visible()) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out.push_back(l);
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) visibleLabels(child, out);
}

class CaseAssistantJourneyTest : public AppJourneyTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        backendGrpc = true;
        if (GetParam()) backendSettings["grpc-areas"] = "assistant";
        // The session and closing tests keep their answers streaming across the switch.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const bool slow = name.find("Session") != std::string::npos || name.find("Closing") != std::string::npos;
        backendSettings["assistant-pause"] = slow ? "400" : "5";
        // The backend's account of its answer streams.
        tuneBackend = [](devserver::DevServerOptions& options) {
            options.testFaults = true;
            options.extraAreas.push_back(devserver::areaMaker<devserver::AssistantControlsArea>());
        };
        AuthViewTest::SetUp();
        wireAsTheStartUp();
    }
    CaseGenUiSheet* sheet() { return dynamic_cast<CaseGenUiSheet*>(onScreen("case-genui-sheet")); }
    // The surface the sheet is drawn on: the content's nearest sheet-styled ancestor.
    Gtk::Widget* sheetSurface() {
        for (Gtk::Widget* w = sheet(); w; w = w->get_parent())
            if (w->get_style_context()->has_class("quorvane-sheet")) return w;
        return nullptr;
    }
    static Gtk::Widget* withClass(Gtk::Widget* root, const char* name) {
        if (!root) return nullptr;
        if (root->get_style_context()->has_class(name)) return root;
        if (auto* c = dynamic_cast<Gtk::Container*>(root))
            for (Gtk::Widget* child : c->get_children())
                if (auto* hit = withClass(child, name)) return hit;
        return nullptr;
    }
    // The radius of the top left corner, the one GTK 3 lets a caller read.
    static int cornerRadius(Gtk::Widget& w) {
        int radius = -1;
        auto style = w.get_style_context();
        gtk_style_context_get(style->gobj(), gtk_style_context_get_state(style->gobj()), "border-radius", &radius,
                              nullptr);
        return radius;
    }
    // Drags the sheet by its top; positive `dy` goes down.
    void dragSheet(double dy) {
        Gtk::Widget* surface = sheetSurface();
        quorvane::testing::sendVerticalDrag(gtk_widget_get_window(GTK_WIDGET(surface->gobj())),
                                            surface->get_allocated_width() / 2.0, 12, dy);
        viewtest::settle(loop, 2);
    }
    // What became of each answer stream the backend played, oldest first.
    nlohmann::json playedStreams() {
        httplib::Client http("127.0.0.1", server->port());
        auto answer = http.Get("/test/assistant/streams");
        if (!answer || answer->status != 200) return nlohmann::json::array();
        return nlohmann::json::parse(answer->body)["streams"];
    }
    // The one answer stream of the test: how many steps it wrote, how it ended.
    int answerWritten() {
        const auto played = playedStreams();
        return played.size() == 1 ? played[0]["written"].get<int>() : -1;
    }
    std::string answerEnd() {
        const auto played = playedStreams();
        return played.size() == 1 ? played[0]["end"].get<std::string>() : "";
    }
    // Waits in real time, without waiting for the answer stream still open:
    // the backend's threads take the time, not the loop's clock.
    bool inRealTime(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < until) {
            loop.runUntil(done, std::chrono::milliseconds(50));
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
        return done();
    }
    // Moves the loop's time on without waiting for an answer stream still
    // open (runAdvancing would wait for its end), until `done`.
    bool advancingPastOpenStreams(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < until) {
            loop.advanceOpen(std::chrono::milliseconds(50));
            while (gtk_events_pending()) gtk_main_iteration_do(false);
        }
        return done();
    }
    bool closeWithEscapeMidAnswer() {
        quorvane::testing::sendKeyEvent(GTK_WIDGET(window->gobj()), GDK_KEY_Escape, GdkModifierType(0));
        return advancingPastOpenStreams([&] { return sheet() == nullptr; });
    }
    std::string spoken(Gtk::Widget* root) {
        std::vector<Gtk::Label*> labels;
        visibleLabels(root, labels);
        std::string out;
        for (Gtk::Label* l : labels) out += uitest::accessibleOf(*l).name + "\n";
        return out;
    }
};

TEST_P(CaseAssistantJourneyTest, TheMemberAsksVeskaToSummarizeACaseAndReadsTheCard) {
    openTheApp(1440, 900,
               {grpcTransportConfigProvider.overrideWithValue(GrpcTransportConfig{
                   "https://127.0.0.1:" + std::to_string(server->grpcPort()), "", server->grpcRootCertificatePem()})});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    AppRouter::authenticatedRouterConfig(*container)->go("/case/" + devserver::demoCaseId("crown-upper-molar"));
    ASSERT_TRUE(runAdvancing([&] { return onScreen("ask-veska-button") != nullptr; }));
    auto* ask = dynamic_cast<Gtk::Button*>(onScreen("ask-veska-button"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*ask).name, "Ask Veska");
    ask->clicked();
    ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr && onScreen("case-genui-chip-summarize"); }));
    EXPECT_NE(spoken(sheet()).find("Ask Veska about this case and get interactive answers."), std::string::npos);

    // A sheet with a drag handle and rounded top corners over 85 % of the
    // window; dragged up it takes all of it.
    Gtk::Widget* surface = sheetSurface();
    ASSERT_NE(surface, nullptr);
    viewtest::settle(loop, 2);
    EXPECT_TRUE(surface->get_style_context()->has_class("case-assistant-sheet"));
    EXPECT_EQ(cornerRadius(*surface), 20);
    auto* grip = dynamic_cast<Gtk::DrawingArea*>(withClass(surface, "quorvane-sheet-handle"));
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*grip).name, "Drag handle");
    platform::OverlayHost* host = platform::OverlayHost::nearest(*surface);
    ASSERT_NE(host, nullptr);
    const auto restsAt = [&](double fraction) {
        return std::abs(surface->get_allocated_height() - host->get_allocated_height() * fraction) <= 2;
    };
    EXPECT_TRUE(viewtest::runUntil(loop, [&] { return restsAt(0.85); })) << surface->get_allocated_height();
    dragSheet(-200);
    EXPECT_TRUE(viewtest::runUntil(loop, [&] { return restsAt(1.0); })) << surface->get_allocated_height();

    dynamic_cast<Gtk::Button*>(onScreen("case-genui-chip-summarize"))->clicked();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return onScreen("dental-case-summary-card") && !sheet()->busy(); }));
    viewtest::settle(loop, 2);
    const std::string read = spoken(onScreen("dental-case-summary-card"));
    EXPECT_NE(read.find("Ceramic crown \xC2\xB7 #3"), std::string::npos) << read;
    EXPECT_NE(read.find("Key findings"), std::string::npos) << read;
    EXPECT_NE(spoken(sheet()).find("Here is a summary of this case."), std::string::npos);
    viewtest::screenshotIfAsked(*window, GetParam() ? "case_assistant_journey_grpc" : "case_assistant_journey_sse");

    // Copying the answer says so on the sheet itself, above what it covers.
    auto* copy = dynamic_cast<Gtk::Button*>(viewtest::findAll(sheet(), "genui-copy-text").back());
    ASSERT_TRUE(copy);
    copy->clicked();
    platform::SnackbarHost* notices = platform::SnackbarHost::of(*copy);
    ASSERT_TRUE(notices);
    EXPECT_TRUE(notices->is_ancestor(*surface));
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return notices->currentMessage() == "Copied"; }));
    viewtest::settle(loop, 2);
    ASSERT_TRUE(notices->currentWidget());
    EXPECT_TRUE(notices->currentWidget()->get_mapped());
    viewtest::screenshotIfAsked(*window, GetParam() ? "case_assistant_journey_copied_grpc" : "case_assistant_journey_copied_sse");

    // Closing mid-answer: Escape closes the sheet and its turn with it.
    sheet()->input().set_text("Summarize this case.");
    sheet()->sendButton().clicked();
    ASSERT_TRUE(sheet()->busy());
    ASSERT_TRUE(closeWithEscapeMidAnswer());
    EXPECT_NE(onScreen("ask-veska-button"), nullptr);

    // Dragged well down, it closes.
    ask->clicked();
    ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr && onScreen("case-genui-chip-summarize"); }));
    viewtest::settle(loop, 2);
    dragSheet(600);
    ASSERT_TRUE(runAdvancing([&] { return sheet() == nullptr; }));
}

// Closing the sheet while an answer streams ends its case-chat stream: the
// backend sees its client leave and writes nothing more of the answer.
TEST_P(CaseAssistantJourneyTest, ClosingTheSheetMidAnswerStopsTheServersWrites) {
    openTheApp(1440, 900,
               {grpcTransportConfigProvider.overrideWithValue(GrpcTransportConfig{
                   "https://127.0.0.1:" + std::to_string(server->grpcPort()), "", server->grpcRootCertificatePem()})});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    AppRouter::authenticatedRouterConfig(*container)->go("/case/" + devserver::demoCaseId("crown-upper-molar"));
    ASSERT_TRUE(runAdvancing([&] { return onScreen("ask-veska-button") != nullptr; }));
    dynamic_cast<Gtk::Button*>(onScreen("ask-veska-button"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr; }));
    ASSERT_TRUE(playedStreams().empty());

    sheet()->input().set_text("Draft a referral note for this case, and think it through at length.");
    sheet()->sendButton().clicked();
    ASSERT_TRUE(sheet()->busy());
    // Part of the answer is out, most of it still to come.
    ASSERT_TRUE(inRealTime([&] { return answerWritten() >= 2; })) << playedStreams().dump();
    ASSERT_EQ(answerEnd(), "playing");

    ASSERT_TRUE(closeWithEscapeMidAnswer());
    ASSERT_TRUE(inRealTime([&] { return answerEnd() == "client_gone"; })) << playedStreams().dump();
    const auto gone = playedStreams()[0];
    EXPECT_LT(gone["written"].get<int>(), gone["steps"].get<int>() / 2) << gone.dump();
    // Well past the next pauses, still nothing more, and no stream of another turn.
    inRealTime([] { return false; }, std::chrono::seconds(2));
    EXPECT_EQ(playedStreams(), nlohmann::json::array({gone}));
}

// A clipboard that takes nothing.
class RefusingClipboard : public TextClipboard {
public:
    platform::Future<bool> setText(Gtk::Widget&, const std::string&) override {
        return platform::Future<bool>::ready(false);
    }
};

// A copy the clipboard refuses says so on the sheet, and never "Copied".
TEST_P(CaseAssistantJourneyTest, ARefusedCopyOnTheSheetSaysSo) {
    if (GetParam()) GTEST_SKIP() << "the copy is the same over both transports";
    openTheApp(1440, 900, {textClipboardProvider.overrideWithValue(std::shared_ptr<TextClipboard>(
                              std::make_shared<RefusingClipboard>()))});
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    AppRouter::authenticatedRouterConfig(*container)->go("/case/" + devserver::demoCaseId("crown-upper-molar"));
    ASSERT_TRUE(runAdvancing([&] { return onScreen("ask-veska-button") != nullptr; }));
    dynamic_cast<Gtk::Button*>(onScreen("ask-veska-button"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr && onScreen("case-genui-chip-summarize"); }));
    dynamic_cast<Gtk::Button*>(onScreen("case-genui-chip-summarize"))->clicked();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return onScreen("genui-copy-text") && !sheet()->busy(); }));
    auto* copy = dynamic_cast<Gtk::Button*>(onScreen("genui-copy-text"));
    ASSERT_TRUE(copy);
    copy->clicked();
    platform::SnackbarHost* notices = platform::SnackbarHost::of(*copy);
    ASSERT_TRUE(notices);
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return !notices->currentMessage().empty(); }));
    EXPECT_EQ(notices->currentMessage(), "Couldn't copy. Please try again.");
    viewtest::settle(loop, 2);
    ASSERT_TRUE(notices->currentWidget());
    EXPECT_TRUE(notices->currentWidget()->get_mapped());
    EXPECT_EQ(uitest::accessibleOf(*notices->currentWidget()).name, "Couldn't copy. Please try again.");
    EXPECT_EQ(notices->waitingCount(), 0u);
}

TEST_P(CaseAssistantJourneyTest, TheMemberPicksACaseThenFillsInAndConfirmsANewCase) {
    if (GetParam()) GTEST_SKIP() << "the cards are the same over both transports";
    openTheApp(1440, 900);
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    const std::string caseId = devserver::demoCaseId("molar-root-canal");
    AppRouter::authenticatedRouterConfig(*container)->go("/case/" + devserver::demoCaseId("crown-upper-molar"));
    ASSERT_TRUE(runAdvancing([&] { return onScreen("ask-veska-button") != nullptr; }));
    dynamic_cast<Gtk::Button*>(onScreen("ask-veska-button"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr; }));
    auto ask = [&](const std::string& text) {
        sheet()->input().set_text(text);
        sheet()->sendButton().clicked();
        ASSERT_TRUE(viewtest::runUntil(loop, [&] { return !sheet()->busy() && sheet()->queued() == 0; }));
        viewtest::settle(loop, 2);
    };

    ask("Which case is this about?");
    auto* picker = dynamic_cast<VeskaPickerShell*>(onScreen("veska-case-picker"));
    ASSERT_TRUE(picker);
    const auto rows = viewtest::findAll(picker, "veska-picker-row-" + caseId);
    ASSERT_FALSE(rows.empty());
    auto* row = dynamic_cast<Gtk::Button*>(rows.front());
    ASSERT_TRUE(row);
    EXPECT_NE(uitest::accessibleOf(*row).name.find("Root canal, molar"), std::string::npos) << uitest::accessibleOf(*row).name;
    row->clicked();
    viewtest::settle(loop, 2);
    ASSERT_TRUE(picker->confirm() && picker->confirm()->get_sensitive());
    picker->confirm()->clicked();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return !sheet()->busy() && sheet()->queued() == 0; }));
    viewtest::settle(loop, 2);
    EXPECT_NE(spoken(sheet()).find("You picked " + caseId + "."), std::string::npos);

    ask("Set up a new case for me");
    auto* form = dynamic_cast<VeskaFormCard*>(onScreen("veska-form-card"));
    ASSERT_TRUE(form);
    EXPECT_NE(spoken(form).find("New case"), std::string::npos);
    Gtk::Entry* title = form->entry("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(uitest::accessibleOf(*title).name, "Title");
    EXPECT_EQ(uitest::accessibleOf(*form->entry("treated_on")).name, "Treated on (optional)");
    title->set_text("Inlay, upper left");
    form->entry("treated_on")->set_text("2024-02-29");
    EXPECT_EQ(uitest::accessibleOf(*form->submitButton()).name, "Review case");
    form->submitButton()->clicked();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return form->phase() == VeskaWritePhase::confirming; }));
    viewtest::settle(loop, 2);
    EXPECT_NE(spoken(form).find("Nothing has been saved yet. Confirm below to go ahead."), std::string::npos);
    viewtest::screenshotIfAsked(*window, "case_assistant_journey_form_card");
    ASSERT_TRUE(form->actionCard());
    form->actionCard()->confirm();
    ASSERT_TRUE(viewtest::runUntil(loop, [&] { return form->phase() == VeskaWritePhase::done; }));
    viewtest::settle(loop, 2);
    EXPECT_FALSE(form->editButton()->get_visible());

    // The backend lists it among her cases.
    ask("Which case next?");
    auto pickers = viewtest::findAll(sheet(), "veska-case-picker");
    ASSERT_EQ(pickers.size(), 2u);
    EXPECT_NE(spoken(pickers.back()).find("Inlay, upper left"), std::string::npos) << spoken(pickers.back());
}

// One member at a time: the first member's sheet, with an answer still
// streaming, closes when she signs out; the next member opens the same case
// and finds the sheet empty.
TEST_P(CaseAssistantJourneyTest, TheSheetEndsWithItsMembersSession) {
    if (GetParam()) GTEST_SKIP() << "the sign-out is the same over both transports";
    openTheApp(1440, 900);
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    const std::string caseId = devserver::demoCaseId("crown-upper-molar");
    AppRouter::authenticatedRouterConfig(*container)->go("/case/" + caseId);
    ASSERT_TRUE(runAdvancing([&] { return onScreen("ask-veska-button") != nullptr; }));
    dynamic_cast<Gtk::Button*>(onScreen("ask-veska-button"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr; }));
    // An answer long enough to be in flight at the switch.
    sheet()->input().set_text("Draft a referral note for this case, and think it through at length.");
    sheet()->sendButton().clicked();
    ASSERT_TRUE(sheet()->busy());
    ASSERT_TRUE(inRealTime([&] { return answerWritten() >= 2; })) << playedStreams().dump();
    auto signingOut = runLogoutFromTap(*container);
    ASSERT_TRUE(advancingPastOpenStreams([&] { return loginPage() != nullptr; }));
    EXPECT_EQ(sheet(), nullptr);
    // Her answer's stream ended with her session.
    ASSERT_TRUE(inRealTime([&] { return answerEnd() == "client_gone"; })) << playedStreams().dump();
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("marcus.chen@quorvane.test", kDemoPassword));
    AppRouter::authenticatedRouterConfig(*container)->go("/case/" + caseId);
    ASSERT_TRUE(runAdvancing([&] { return onScreen("ask-veska-button") != nullptr; }));
    dynamic_cast<Gtk::Button*>(onScreen("ask-veska-button"))->clicked();
    ASSERT_TRUE(runAdvancing([&] { return sheet() != nullptr; }));
    EXPECT_TRUE(sheet()->history().empty());
    EXPECT_TRUE(sheet()->entryKinds().empty());
    EXPECT_TRUE(sheet()->emptyHint()->get_visible());
    EXPECT_EQ(onScreen("dental-draft-note-editor"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(OverBothTransports, CaseAssistantJourneyTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "grpc" : "sse"; });

}  // namespace

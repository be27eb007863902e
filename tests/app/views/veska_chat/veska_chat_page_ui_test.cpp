// The assistant page in a window under the test display, over the
// application's container signed in against the local backend: a starter
// streams in with its thinking and meta line, stop, the error strip and its
// retries, the streaming split on screen and the link rule, the action
// card against the request log, a plan step by step and batched, the case
// results card's pin, the intent drain on both sides of 1100 pixels, and a
// question asked through the composer at the effort its pill chose.
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/textview.h>

#include "app/services/assistant/ai_service.h"
#include "app/views/veska_chat/controller/veska_chat_controller.h"
#include "app/views/veska_chat/controller/veska_intent.h"
#include "app/views/veska_chat/components/session_drawer.h"
#include "app/views/chat/components/ai_message_box.h"
#include "app/views/chat/components/streaming_markdown.h"
#include "app/views/veska_chat/components/veska_effort_pill.h"
#include "app/views/veska_chat/components/veska_thinking_section.h"
#include "app/views/veska_chat/genui/veska_action_card.h"
#include "app/views/veska_chat/pages/veska_chat_page.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "devserver/server/demo_seed.h"
#include "platform/ui/markdown/markdown_links.h"
#include "platform/ui/markdown/markdown_view.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/veska_chat/controller/fake_ai_service.h"
#include "tests/app/views/veska_chat/controller/veska_devserver_fixture.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

Gtk::Widget* pageFind(Gtk::Widget* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->get_name() == name) return root;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = pageFind(child, name)) return hit;
    return nullptr;
}

void pageFindAll(Gtk::Widget* root, const std::string& prefix, std::vector<Gtk::Widget*>& out) {
    if (!root) return;
    if (root->get_name().raw().rfind(prefix, 0) == 0) out.push_back(root);
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) pageFindAll(child, prefix, out);
}

std::size_t pageCount(Gtk::Widget* root, const std::string& prefix) {
    std::vector<Gtk::Widget*> out;
    pageFindAll(root, prefix, out);
    return out.size();
}

void pageTexts(Gtk::Widget* root, std::string& out) {
    if (!root || dynamic_cast<MIcon*>(root)) return;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out += l->get_text() + "\n";
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) pageTexts(child, out);
}

std::string textOf(Gtk::Widget* root) {
    std::string out;
    pageTexts(root, out);
    return out;
}

VeskaEffortPill* findEffortPill(Gtk::Widget* root) {
    if (auto* p = dynamic_cast<VeskaEffortPill*>(root)) return p;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = findEffortPill(child)) return hit;
    return nullptr;
}

std::string spokenName(Gtk::Widget& w) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(w.gobj()));
    return name ? name : "";
}

MErrorState* findErrorState(Gtk::Widget* root) {
    if (auto* e = dynamic_cast<MErrorState*>(root)) return e;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* hit = findErrorState(child)) return hit;
    return nullptr;
}

class VeskaChatPageUiTest : public UiTest {
protected:
    void start(int width, std::map<std::string, std::string> settings = {}) {
        app.settings = std::move(settings);
        app.start();
        platform::ProviderScope::attach(*content, *app.container);
        notices = Gtk::make_managed<platform::SnackbarHost>();
        page = Gtk::make_managed<VeskaChatPage>(*app.container);
        notices->add(*page);
        content->pack_start(*notices, Gtk::PACK_EXPAND_WIDGET);
        window->resize(width, 800);
        window->show_all();
        page->pinWindowWidth(width);
        pump();
        ASSERT_TRUE(app.runUntil([&] { return controller()->historyLoaded(); }));
    }
    void TearDown() override {
        delete window;
        window = nullptr;
        pump();
    }
    std::shared_ptr<VeskaChatController> controller() {
        return platform::notifier(*app.container, veskaChatControllerProvider);
    }
    const VeskaChatState& state() { return controller()->current(); }
    bool idle() { return !state().isLoading; }
    // The last answer's id.
    std::string lastAnswer() {
        const auto& m = state().messages;
        for (std::size_t i = m.size(); i-- > 0;)
            if (m[i].messageType == MessageType::ai) return m[i].id;
        return {};
    }
    Gtk::Widget* item(const std::string& id) { return pageFind(page, "veska-item-" + id); }
    void send(const std::string& text) {
        auto sending = controller()->sendMessageStreaming(text);
        ASSERT_TRUE(app.runUntil([&] { return sending.isReady(); }));
        pump();
    }

    veska_test::VeskaDevserverApp app{loop, [this] { pump(); }};
    platform::SnackbarHost* notices = nullptr;
    VeskaChatPage* page = nullptr;
};

TEST_F(VeskaChatPageUiTest, AStarterStreamsInWithItsThinkingAndMeta) {
    start(1200);
    EXPECT_TRUE(page->wide());
    EXPECT_EQ(page->body(), VeskaChatPage::Body::welcome);
    EXPECT_FALSE(page->conversationsButton().get_visible());
    ASSERT_NE(page->historyPane(), nullptr);
    EXPECT_TRUE(page->historyPane()->is_visible());
    EXPECT_NE(textOf(page).find("Try asking:"), std::string::npos);
    ASSERT_NE(pageFind(page, "veska-footer-disclaimer"), nullptr);
    auto* starter = dynamic_cast<Gtk::Button*>(pageFind(page, "veska-starter-0"));
    ASSERT_NE(starter, nullptr);
    EXPECT_FALSE(viewtest::findAll(page, "veska-starter-0").empty());
    starter->clicked();
    ASSERT_TRUE(app.runUntil([&] { return page->body() == VeskaChatPage::Body::transcript; }));
    ASSERT_TRUE(app.runUntil([&] { return idle() && !lastAnswer().empty(); }));
    pump();
    const std::string answer = lastAnswer();
    Gtk::Widget* row = item(answer);
    ASSERT_NE(row, nullptr);
    // The thought, folded once over, then the answer as Markdown with its table.
    auto* thinking = dynamic_cast<VeskaThinkingSection*>(pageFind(row, "veska-thinking-" + answer));
    ASSERT_NE(thinking, nullptr);
    EXPECT_FALSE(thinking->active());
    EXPECT_EQ(thinking->headerLabel().get_text().raw().rfind("Thought for ", 0), 0u);
    EXPECT_EQ(thinking->body(), nullptr);
    thinking->header().clicked();
    pump();
    EXPECT_NE(thinking->markdown(), nullptr);
    auto* box = dynamic_cast<AIMessageBox*>(pageFind(row, "ai-message-box"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->markdown(), nullptr);
    EXPECT_FALSE(box->markdown()->streaming());
    ASSERT_NE(box->markdown()->wholeView(), nullptr);
    EXPECT_NE(box->params().text.find("|---|"), std::string::npos);
    auto* meta = dynamic_cast<Gtk::Label*>(pageFind(row, "veska-answer-meta"));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->get_text().raw().rfind("Auto · ", 0), 0u);
    // Regenerating is offered on the last answer only, and only while idle.
    EXPECT_EQ(pageCount(page, "veska-answer-retry"), 1u);
    EXPECT_EQ(pageCount(page, "veska-answer-think-harder"), 1u);
    send("How should I handle a patient with dental anxiety?");
    ASSERT_TRUE(app.runUntil([&] { return lastAnswer() != answer && idle(); }));
    pump();
    EXPECT_EQ(pageCount(page, "veska-answer-retry"), 1u);
    EXPECT_EQ(pageFind(item(answer), "veska-answer-retry"), nullptr);
    EXPECT_NE(pageFind(item(lastAnswer()), "veska-answer-retry"), nullptr);
    viewtest::screenshotIfAsked(*window, "veska_chat_page_1200");
}

TEST_F(VeskaChatPageUiTest, TheComposerAsksTheTrimmedQuestionAtThePillsEffort) {
    start(1200);
    // The page's effort pill sits in the composer, above its box.
    VeskaEffortPill* pill = findEffortPill(page);
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pageFind(page, "veska-effort-pill"), static_cast<Gtk::Widget*>(&pill->button()));
    EXPECT_EQ(pill->label().get_text(), "Auto");
    pill->choose(VeskaEffort::deep);
    pump();
    EXPECT_EQ(platform::read(*app.container, veskaEffortProvider), VeskaEffort::deep);
    EXPECT_EQ(pill->label().get_text(), "Deep");

    auto* field = dynamic_cast<Gtk::TextView*>(pageFind(page, "composer-text"));
    auto* send = dynamic_cast<Gtk::Button*>(pageFind(page, "composer-send-button"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(spokenName(*field), "Ask Veska anything about dentistry…");
    EXPECT_EQ(spokenName(*send), "Send message");
    EXPECT_FALSE(send->get_sensitive()) << "nothing typed";
    field->get_buffer()->set_text("  \n ");
    EXPECT_FALSE(send->get_sensitive()) << "only blanks";
    field->get_buffer()->set_text("  What about implant spacing?\n");
    ASSERT_TRUE(send->get_sensitive());
    send->clicked();
    EXPECT_EQ(field->get_buffer()->size(), 0) << "the field is cleared at once";
    ASSERT_TRUE(app.runUntil([&] { return !state().messages.empty() && idle() && !lastAnswer().empty(); }));
    pump();
    EXPECT_EQ(state().messages[0].message, "What about implant spacing?") << "the trimmed question";
    auto* meta = dynamic_cast<Gtk::Label*>(pageFind(item(lastAnswer()), "veska-answer-meta"));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->get_text().raw().rfind("Deep · ", 0), 0u) << meta->get_text().raw();
}

TEST_F(VeskaChatPageUiTest, StopEndsTheAnswerAndItsRowStopsStreaming) {
    start(1200, {{"assistant-pause", "100"}});
    auto* send = dynamic_cast<Gtk::Button*>(pageFind(page, "composer-send-button"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->get_tooltip_text(), "Send message");
    // The member presses stop as soon as the answer is under way (this
    // backend's stream is read on the loop, so the press comes from the
    // first publication).
    std::optional<std::string> answer;
    std::string labelWhileAnswering;
    auto watching = platform::listen(
        *app.container, veskaIsProcessingProvider,
        [&](const bool*, const bool& busy) {
            if (answer || !busy) return;
            answer = state().pendingAiMessageId;
            labelWhileAnswering = send->get_tooltip_text();
            send->clicked();
        },
        false);
    auto turn = controller()->sendMessageStreaming("Tell me about implant spacing");
    ASSERT_TRUE(app.runUntil([&] { return turn.isReady() && idle(); }));
    pump();
    watching.close();
    ASSERT_TRUE(answer);
    EXPECT_EQ(labelWhileAnswering, "Stop generating");
    EXPECT_EQ(send->get_tooltip_text(), "Send message");
    auto* box = dynamic_cast<AIMessageBox*>(pageFind(item(*answer), "ai-message-box"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->params().streaming);
    EXPECT_EQ(box->typingIndicator(), nullptr);
    EXPECT_TRUE(box->actions().get_visible());
}

// How much of a widget shows: its opacity times that of every ancestor.
double shownOpacity(Gtk::Widget* w) {
    double opacity = 1;
    for (; w; w = w->get_parent()) opacity *= w->get_opacity();
    return opacity;
}

// The text of the answer's Markdown as it is on screen, and how much of it shows.
struct ShownAnswer {
    std::string text;
    double opacity = 0;
};

ShownAnswer shownAnswer(Gtk::Widget* row) {
    auto* box = dynamic_cast<AIMessageBox*>(pageFind(row, "ai-message-box"));
    if (!box || !box->markdown()) return {};
    return {textOf(box->markdown()), shownOpacity(box->markdown())};
}

// The answer's stream is fed here piece by piece, so the page draws its
// frames between them as it does when a real answer streams in.
TEST_F(VeskaChatPageUiTest, ACardArrivingKeepsTheAnswerTextOnScreen) {
    auto ai = std::make_shared<veska_test::FakeAI>();
    app.overrides.push_back(aiServiceProvider.overrideWithValue(std::shared_ptr<AIService>(ai)));
    start(1200);
    auto turn = controller()->sendMessageStreaming("share my case");
    ASSERT_TRUE(app.runUntil([&] { return !ai->streams.empty(); }));
    const std::string answer = state().pendingAiMessageId.value_or("");
    ASSERT_FALSE(answer.empty());
    ai->stream(0).feed->add("Here is your latest case, ready to share.");
    // The first words on screen, faded in.
    ASSERT_TRUE(app.runUntil([&] {
        const ShownAnswer shown = shownAnswer(item(answer));
        return shown.text.find("ready to share") != std::string::npos && shown.opacity == 1;
    }));
    VeskaToolProposal proposal;
    proposal.tool = "share_case_to_space";
    proposal.summary = "Share your case to the Endodontics Forum";
    proposal.isWrite = true;
    proposal.confirmationToken = "v1.token";
    ai->stream(0).request.callbacks.onToolProposal(proposal);
    // Read the row the moment the card is in it, before any later frame.
    Gtk::Widget* row = item(answer);
    ASSERT_NE(pageFind(row, "veska-action-" + answer + "-0"), nullptr);
    const ShownAnswer withCard = shownAnswer(row);
    EXPECT_EQ(withCard.opacity, 1) << "the answer faded out when its card came";
    EXPECT_NE(withCard.text.find("ready to share"), std::string::npos) << withCard.text;
    // And at every frame after it.
    for (int i = 0; i < 20; ++i) {
        app.runUntil([] { return false; }, 1);
        const ShownAnswer shown = shownAnswer(item(answer));
        EXPECT_EQ(shown.opacity, 1) << "frame " << i;
    }
    ai->stream(0).feed->add(" Confirm below.");
    ai->stream(0).feed->close();
    ASSERT_TRUE(app.runUntil([&] { return turn.isReady() && idle(); }));
    pump();
    const ShownAnswer after = shownAnswer(item(answer));
    EXPECT_EQ(after.opacity, 1);
    EXPECT_NE(after.text.find("ready to share. Confirm below."), std::string::npos) << after.text;
    EXPECT_NE(pageFind(item(answer), "veska-action-" + answer + "-0"), nullptr);
}

TEST_F(VeskaChatPageUiTest, TheErrorStripWordsTheErrorAndRetries) {
    start(1200);
    send("Why? error please");
    ASSERT_TRUE(app.runUntil([&] { return state().error.has_value() && idle(); }));
    pump();
    VeskaErrorStrip* strip = page->errorStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->message().get_text(), veskaErrorCopy(*state().error));
    ASSERT_NE(strip->retryButton(), nullptr);
    const std::size_t before = app.requestCount("POST /ai/chat/messages");
    strip->retryButton()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return app.requestCount("POST /ai/chat/messages") > before; }));
    ASSERT_TRUE(app.runUntil([&] { return idle(); }));
    pump();
    if (page->errorStrip()) {
        page->errorStrip()->dismissButton().clicked();
        pump();
    }
    EXPECT_EQ(state().error, std::nullopt);
    EXPECT_EQ(page->errorStrip(), nullptr);

    // An error the page does not know: its sentence and no retry.
    bool dismissed = false;
    auto* unknown = Gtk::make_managed<VeskaErrorStrip>(veskaErrorCopy("teapot"), [&] { dismissed = true; }, nullptr);
    content->pack_start(*unknown, Gtk::PACK_SHRINK);
    pump();
    EXPECT_EQ(unknown->message().get_text(), "Something went wrong with Veska.");
    EXPECT_EQ(unknown->retryButton(), nullptr);
    EXPECT_EQ(unknown->dismissButton().get_tooltip_text(), "Dismiss");
    unknown->dismissButton().clicked();
    EXPECT_TRUE(dismissed);
}

TEST_F(VeskaChatPageUiTest, TheHistoryErrorFillsThePageAndRetries) {
    start(1200);
    controller()->startNewChat();
    pump();
    auto opening = controller()->switchSession("no-such-session");
    ASSERT_TRUE(app.runUntil([&] { return opening.isReady(); }));
    pump();
    if (!state().error) GTEST_SKIP() << "the backend answered the unknown session";
    EXPECT_EQ(page->body(), VeskaChatPage::Body::historyError);
    EXPECT_EQ(page->errorStrip(), nullptr);
    EXPECT_NE(textOf(page).find(veskaErrorCopy(*state().error)), std::string::npos);
    MErrorState* error = findErrorState(pageFind(page, "veska-history-error"));
    ASSERT_NE(error, nullptr);
    ASSERT_NE(error->retryButton(), nullptr);
    const std::size_t before = app.requestCount("GET /ai/chat/");
    error->retryButton()->clicked();
    ASSERT_TRUE(app.runUntil([&] { return app.requestCount("GET /ai/chat/") > before; }));
}

TEST_F(VeskaChatPageUiTest, StreamingMarkdownSplitsOnScreenAndAnEmptyAnswerSaysSo) {
    start(1200);
    auto* md = Gtk::make_managed<StreamingMarkdown>(StreamingMarkdown::Options{});
    content->pack_start(*md, Gtk::PACK_SHRINK);
    md->show_all();
    md->setText("no blank line yet", true);
    pump();
    EXPECT_EQ(md->headView(), nullptr);
    EXPECT_TRUE(md->tail().get_visible());
    md->setText("First paragraph.\n\nSecond sta", true);
    pump();
    ASSERT_NE(md->headView(), nullptr);
    EXPECT_EQ(md->headView()->markdown(), "First paragraph.");
    EXPECT_EQ(md->tail().get_text(), "Second sta");
    md->setText("First paragraph.\n\nSecond started and\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```\nx\n\ny", true);
    pump();
    EXPECT_EQ(md->headView()->markdown(), "First paragraph.\n\nSecond started and\n\n| a | b |\n|---|---|\n| 1 | 2 |");
    EXPECT_EQ(md->tail().get_text(), "```\nx\n\ny");
    // The head grew by appending: it was built once.
    EXPECT_EQ(md->headRebuilds(), 1u);
    md->setText("Ends with a break\n\n", true);
    pump();
    EXPECT_FALSE(md->tail().get_visible());
    md->setText("Done **now**", false);
    pump();
    EXPECT_EQ(md->headView(), nullptr);
    ASSERT_NE(md->wholeView(), nullptr);
    EXPECT_FALSE(md->tail().get_visible());

    for (const char* uri : {"https://www.aae.org", "http://example.org/x"}) EXPECT_TRUE(isAnswerLink(uri)) << uri;
    for (const char* uri : {"mailto:a@b.org", "/relative", "javascript:alert(1)", "file:///etc/passwd", "ftp://x.org", ""})
        EXPECT_FALSE(isAnswerLink(uri)) << uri;
    // An empty answer reads "[No response generated]" and copies nothing but its text.
    auto* empty = Gtk::make_managed<AIMessageBox>(AIMessageBox::Params{""});
    content->pack_start(*empty, Gtk::PACK_SHRINK);
    empty->show_all();
    pump();
    ASSERT_NE(empty->markdown(), nullptr);
    EXPECT_EQ(empty->markdown()->text(), AIMessageBox::kNoResponse);
    EXPECT_EQ(empty->typingIndicator(), nullptr);
    auto* typing = Gtk::make_managed<AIMessageBox>(AIMessageBox::Params{"", {}, {}, {}, true, true});
    content->pack_start(*typing, Gtk::PACK_SHRINK);
    typing->show_all();
    pump();
    EXPECT_NE(typing->typingIndicator(), nullptr);
    EXPECT_FALSE(typing->actions().get_visible());
}

class RecordingClipboard : public TextClipboard {
public:
    platform::Future<bool> setText(Gtk::Widget&, const std::string& text) override {
        copied.push_back(text);
        return platform::makeReadyFuture(true);
    }
    std::vector<std::string> copied;
};

TEST_F(VeskaChatPageUiTest, CopyPutsTheRawAnswerOnTheClipboardAndLinksOpenOnlyOnTheWeb) {
    auto clipboard = std::make_shared<RecordingClipboard>();
    std::vector<std::string> opened;
    platform::LinkOpener opener;
    opener.openInBrowser = [&](const std::string& url) { opened.push_back(url); };
    opener.openInApp = [](const platform::RouteRequest&) { return false; };
    platform::ProviderContainer::Options o;
    o.overrides.push_back(textClipboardProvider.overrideWithValue(std::shared_ptr<TextClipboard>(clipboard)));
    o.overrides.push_back(platform::linkOpenerProvider.overrideWithValue(opener));
    platform::ProviderContainer scope(std::move(o));
    auto* host = Gtk::make_managed<platform::SnackbarHost>();
    platform::ProviderScope::attach(*host, scope);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    host->add(*column);
    content->pack_start(*host, Gtk::PACK_EXPAND_WIDGET);
    auto* answer = Gtk::make_managed<AIMessageBox>(AIMessageBox::Params{"**Bold** and [a link](https://www.aae.org)"});
    auto* empty = Gtk::make_managed<AIMessageBox>(AIMessageBox::Params{""});
    column->pack_start(*answer, Gtk::PACK_SHRINK);
    column->pack_start(*empty, Gtk::PACK_SHRINK);
    window->show_all();
    pump();
    auto copying = answer->copyResponse();
    pump();
    ASSERT_TRUE(copying.isReady());
    EXPECT_TRUE(copying.get());
    EXPECT_EQ(clipboard->copied, std::vector<std::string>{"**Bold** and [a link](https://www.aae.org)"});
    EXPECT_EQ(host->currentMessage(), AIMessageBox::kCopied);
    auto copyingEmpty = empty->copyResponse();
    pump();
    EXPECT_EQ(clipboard->copied.back(), "");
    for (const char* uri : {"https://www.aae.org", "mailto:a@b.org", "/cases/1", "javascript:alert(1)", "HTTP://EXAMPLE.ORG/x"})
        answer->onTapLink(uri);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://www.aae.org", "HTTP://EXAMPLE.ORG/x"}));
    gtk_widget_destroy(GTK_WIDGET(host->gobj()));
    pump();
}

TEST_F(VeskaChatPageUiTest, TheActionCardSendsOneExecuteAndCancelSendsNothing) {
    start(1200);
    send("share my case");
    ASSERT_TRUE(app.runUntil([&] { return idle(); }));
    pump();
    const std::string answer = lastAnswer();
    auto* card = dynamic_cast<VeskaActionCard*>(pageFind(pageFind(item(answer), "veska-action-" + answer + "-0"), "veska-action-card"));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->confirmButton(), nullptr);
    EXPECT_NE(textOf(card).find("Shares the case with the forum's members."), std::string::npos);
    Gtk::Button* confirm = card->confirmButton();
    confirm->clicked();
    confirm->clicked();
    card->confirm();
    EXPECT_EQ(card->phase(), VeskaCardPhase::running);
    ASSERT_TRUE(app.runUntil([&] {
        auto* c = dynamic_cast<VeskaActionCard*>(pageFind(pageFind(item(answer), "veska-action-" + answer + "-0"), "veska-action-card"));
        return c && c->phase() == VeskaCardPhase::done;
    }));
    pump();
    EXPECT_EQ(app.requestCount("POST /ai/tools/share_case_to_space/execute"), 1u);
    card = dynamic_cast<VeskaActionCard*>(pageFind(pageFind(item(answer), "veska-action-" + answer + "-0"), "veska-action-card"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->result());
    EXPECT_TRUE(card->result()->ok);
    EXPECT_NE(pageFind(card, "veska-did-this"), nullptr);
    EXPECT_EQ(card->confirmButton(), nullptr);

    // A second proposal, cancelled: nothing goes out.
    send("share it again");
    ASSERT_TRUE(app.runUntil([&] { return idle(); }));
    pump();
    const std::string second = lastAnswer();
    auto* other = dynamic_cast<VeskaActionCard*>(pageFind(pageFind(item(second), "veska-action-" + second + "-0"), "veska-action-card"));
    ASSERT_NE(other, nullptr);
    other->cancelButton()->clicked();
    pump();
    EXPECT_EQ(other->phase(), VeskaCardPhase::cancelled);
    EXPECT_NE(pageFind(other, "veska-action-card-cancelled"), nullptr);
    EXPECT_EQ(app.requestCount("POST /ai/tools/share_case_to_space/execute"), 1u);
    // The first card kept its outcome through the rebuild the new turn made.
    card = dynamic_cast<VeskaActionCard*>(pageFind(pageFind(item(answer), "veska-action-" + answer + "-0"), "veska-action-card"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->phase(), VeskaCardPhase::done);
}

TEST_F(VeskaChatPageUiTest, AnExecuteThatNeverAnswersTimesOutAfterThirtySeconds) {
    start(1200);
    VeskaToolProposal proposal;
    proposal.tool = "share_case_to_space";
    proposal.isWrite = false;
    platform::Promise<VeskaToolResult> never;
    int calls = 0;
    std::optional<std::string> tokenSent = std::string("unset");
    std::vector<bool> running;
    VeskaActionCard::Options o;
    o.onRunning = [&](bool r) { running.push_back(r); };
    auto* card = Gtk::make_managed<VeskaActionCard>(
        proposal,
        [&](std::string, Json, std::optional<std::string> token) {
            ++calls;
            tokenSent = token;
            return never.future();
        },
        o);
    content->pack_start(*card, Gtk::PACK_SHRINK);
    card->show_all();
    pump();
    EXPECT_NE(textOf(card).find("This only looks something up. Nothing in Quorvane changes."), std::string::npos);
    card->confirm();
    card->cancel();
    EXPECT_EQ(card->phase(), VeskaCardPhase::running);
    EXPECT_FALSE(card->cancelButton()->get_sensitive());
    loop.advance(std::chrono::seconds(29));
    EXPECT_EQ(card->phase(), VeskaCardPhase::running);
    loop.advance(std::chrono::seconds(2));
    pump();
    EXPECT_EQ(card->phase(), VeskaCardPhase::done);
    ASSERT_TRUE(card->result());
    EXPECT_EQ(card->result()->error, "timed_out");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tokenSent, std::nullopt);
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    EXPECT_EQ(pageFind(card, "veska-did-this"), nullptr);
}

TEST_F(VeskaChatPageUiTest, APlanIsConfirmedStepByStepAndBatchedAtOnce) {
    start(1200);
    send("make a plan");
    ASSERT_TRUE(app.runUntil([&] { return idle() && state().plans && !state().plans->empty(); }));
    pump();
    const std::string planId = state().plans->begin()->first;
    auto confirmOf = [&](const std::string& key) {
        return dynamic_cast<Gtk::Button*>(pageFind(page, "veska-plan-step-confirm-" + key));
    };
    // Only the step the plan waits on offers its button.
    ASSERT_NE(confirmOf("share"), nullptr);
    EXPECT_EQ(confirmOf("note"), nullptr);
    EXPECT_EQ(pageFind(page, "veska-plan-stepper-confirm-all"), nullptr);
    confirmOf("share")->clicked();
    ASSERT_TRUE(app.runUntil([&] { return state().plans->at(planId).cursor == 1; }));
    pump();
    ASSERT_NE(confirmOf("note"), nullptr);
    EXPECT_EQ(confirmOf("share"), nullptr);
    // A key that is not the plan's waiting step advances nothing: the plan is read again.
    auto stray = controller()->advancePlanStep(planId, "share");
    ASSERT_TRUE(app.runUntil([&] { return stray.isReady(); }));
    EXPECT_FALSE(stray.get());
    EXPECT_EQ(app.requestCount("POST /ai/plans/" + planId + "/advance"), 1u);
    confirmOf("note")->clicked();
    ASSERT_TRUE(app.runUntil([&] { return state().plans->at(planId).isDone(); }));
    pump();
    EXPECT_EQ(pageFind(page, "veska-plan-cancel"), nullptr);
    EXPECT_NE(textOf(page).find("Step 2 of 2 done"), std::string::npos);

    send("plan this batch");
    ASSERT_TRUE(app.runUntil([&] { return idle() && state().plans->size() == 2; }));
    pump();
    std::string batched;
    for (const auto& [id, plan] : *state().plans)
        if (plan.mode == "batched_confirm") batched = id;
    ASSERT_FALSE(batched.empty());
    auto* all = dynamic_cast<Gtk::Button*>(pageFind(item(lastAnswer()), "veska-plan-stepper-confirm-all"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(pageFind(item(lastAnswer()), "veska-plan-step-confirm-share"), nullptr);
    all->clicked();
    ASSERT_TRUE(app.runUntil([&] { return state().plans->at(batched).isDone(); }));
    EXPECT_EQ(app.requestCount("POST /ai/plans/" + batched + "/advance"), 1u);
}

TEST_F(VeskaChatPageUiTest, AResultsCardListsFiveCasesAndPinsOne) {
    start(1200);
    send("find my cases");
    ASSERT_TRUE(app.runUntil([&] { return idle(); }));
    pump();
    const std::string answer = lastAnswer();
    Gtk::Widget* card = pageFind(pageFind(item(answer), "veska-run-" + answer + "-0"), "veska-case-results-card");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(pageCount(card, "veska-case-result-open-"), 5u);
    const auto runs = state().toolRuns->at(answer);
    const auto listed = runs[0].cases().size();
    // One listed case has no id and gets no row.
    auto* more = dynamic_cast<Gtk::Label*>(pageFind(card, "veska-case-results-more"));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->get_text(), "+" + std::to_string(listed - 1 - 5) + " more");
    std::vector<Gtk::Widget*> pins;
    pageFindAll(card, "veska-case-result-pin-", pins);
    ASSERT_FALSE(pins.empty());
    const std::string caseId = pins.front()->get_name().raw().substr(std::string("veska-case-result-pin-").size());
    static_cast<Gtk::Button*>(pins.front())->clicked();
    pump();
    EXPECT_EQ(state().pinnedCaseId, caseId);
    card = pageFind(item(answer), "veska-run-" + answer + "-0");
    EXPECT_NE(pageFind(card, "veska-case-result-pinned-" + caseId), nullptr);
    EXPECT_EQ(pageFind(card, "veska-case-result-pin-" + caseId), nullptr);
    // The composer shows the pinned case.
    Gtk::Widget* chip = pageFind(page, "veska-pinned-case-chip");
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->get_visible());
    static_cast<Gtk::Button*>(pageFind(chip, "veska-pinned-case-remove"))->clicked();
    pump();
    EXPECT_EQ(state().pinnedCaseId, std::nullopt);
}

TEST_F(VeskaChatPageUiTest, IntentsAreTakenOnBothSidesOfElevenHundred) {
    start(1100);
    EXPECT_TRUE(page->wide());
    auto intents = platform::notifier(*app.container, pendingVeskaIntentProvider);
    intents->request(VeskaIntent{"  What about implant spacing?  ", std::nullopt, false});
    ASSERT_TRUE(app.runUntil([&] { return !state().messages.empty() && idle(); }));
    EXPECT_EQ(state().messages[0].message, "What about implant spacing?");
    EXPECT_FALSE(intents->take());
    // A session wins over a prompt.
    const std::string crown = devserver::demoId("assistant-session", "crown-margins");
    intents->request(VeskaIntent{"ignored", crown, false});
    ASSERT_TRUE(app.runUntil([&] { return state().sessionId == crown && idle(); }));
    EXPECT_EQ(state().messages.size(), 2u);
    intents->request(VeskaIntent{std::nullopt, std::nullopt, true});
    pump();
    ASSERT_TRUE(app.runUntil([&] { return page->historyPane()->filterField().is_focus(); }));
    EXPECT_FALSE(page->drawerOpen());

    page->pinWindowWidth(1099);
    pump();
    EXPECT_FALSE(page->wide());
    EXPECT_TRUE(page->conversationsButton().get_visible());
    EXPECT_FALSE(page->historyPane()->is_visible());
    intents->request(VeskaIntent{std::nullopt, std::nullopt, true});
    ASSERT_TRUE(app.runUntil([&] { return page->drawerOpen(); }));
    viewtest::screenshotIfAsked(*window, "veska_chat_page_drawer_1099");
    pump();
    EXPECT_TRUE(page->drawerOpen());
    EXPECT_NE(focus(), nullptr);
    key(GDK_KEY_Escape);
    EXPECT_FALSE(page->drawerOpen()) << (focus() ? gtk_widget_get_name(focus()) : "no focus");
}

}  // namespace
}  // namespace quorvane

// The composer in a window under Xvfb, in its three modes: placeholders and
// the send control's states and names, Enter that always breaks the line,
// the field growing to five lines, the space mode's limit and its post and
// shared case through the post controller, the assistant's stop and pinned
// case against a fake, and chat mode's drops, chips and photo send.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <fstream>

#include "app/models/cases/case_model.h"
#include "app/repositories/chat/chat_repository_provider.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/pending_messages.h"
#include "app/views/photo/composer_image_drop_target.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/composer/composer_assistant.h"
#include "app/views/shared/composer/unified_message_input.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/chat/chat_fakes.h"
#include "tests/app/views/postable/harness.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/image/image_fixtures.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

class FakeAssistant final : public ComposerAssistant {
public:
    bool answering = false;
    ComposerPinnedCase pinned;
    std::vector<std::string> asked;
    int stops = 0;
    int unpins = 0;
    std::function<void()> changed;

    platform::Future<void> sendMessageStreaming(std::string text) override {
        asked.push_back(std::move(text));
        return platform::makeReadyFuture();
    }
    platform::Future<void> stopGenerating() override {
        ++stops;
        set(false, pinned);
        return platform::makeReadyFuture();
    }
    void pinCase(std::string id, std::string title) override { set(answering, {id, title}); }
    void unpinCase() override {
        ++unpins;
        set(answering, {});
    }
    ComposerPinnedCase pinnedCase() const override { return pinned; }
    bool isAnswering() const override { return answering; }
    void watch(Gtk::Widget&, std::function<void()> onChange) override { changed = std::move(onChange); }
    Gtk::Widget* makeEffortControl() override {
        auto* l = Gtk::make_managed<Gtk::Label>("Balanced");
        l->set_name("veska-effort-pill");
        return l;
    }
    void set(bool a, ComposerPinnedCase p) {
        answering = a;
        pinned = std::move(p);
        if (changed) changed();
    }
};

std::vector<platform::ProviderOverride> composerSignedIn(std::shared_ptr<FakeAssistant> assistant,
                                                         std::shared_ptr<chat_fakes::FakeChats> chats) {
    std::vector<platform::ProviderOverride> o;
    o.push_back(currentUIDAsyncProvider.overrideWithValue(std::string("me")));
    o.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>("me")));
    o.push_back(currentUserDisplayNameProvider.overrideWithValue(std::string("Dana")));
    o.push_back(currentUserFollowerUIDsProvider.overrideWithValue(std::vector<std::string>{}));
    o.push_back(composerAssistantProvider.overrideWithValue(std::static_pointer_cast<ComposerAssistant>(assistant)));
    o.push_back(chatRepositoryProvider.overrideWithValue(std::static_pointer_cast<ChatRepository>(chats)));
    o.push_back(chatPollingStarterProvider.overrideWithValue([](const platform::Ref&) {}));
    return o;
}

class UnifiedMessageInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    chat_fakes::Calls chatCalls;
    std::shared_ptr<FakeAssistant> assistant = std::make_shared<FakeAssistant>();
    std::shared_ptr<chat_fakes::FakeChats> chats = std::make_shared<chat_fakes::FakeChats>(chatCalls);
    std::unique_ptr<postable_fakes::Harness> h;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    UnifiedMessageInput* composer = nullptr;
    std::vector<platform::ProviderSubscription> keep;
    std::vector<std::string> activity;
    std::filesystem::path dir;
    // The notice a drop showed.
    std::string notice;

    void open(UnifiedMessageInput::Params p, int width = 520) {
        h = std::make_unique<postable_fakes::Harness>(composerSignedIn(assistant, chats));
        keep.push_back(platform::listen(*h->container, postableControllerProvider, [](const auto*, const auto&) {}));
        keep.push_back(platform::listen(*h->container, pendingMessagesProvider, [](const auto*, const auto&) {}));
        keep.push_back(platform::listen(*h->container, currentUIDAsyncProvider, [](const auto*, const auto&) {}));
        h->drain();
        if (p.mode == UnifiedInputMode::chat)
            p.onChatActivity = [this] { activity.push_back("chat"); };
        if (p.mode == UnifiedInputMode::veska)
            p.onVeskaActivity = [this] { activity.push_back("veska"); };
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 420);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlay = Gtk::make_managed<platform::OverlayHost>();
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        auto* other = Gtk::make_managed<Gtk::Button>("Elsewhere");
        other->set_name("elsewhere");
        column->pack_start(*other, Gtk::PACK_SHRINK);
        composer = Gtk::make_managed<UnifiedMessageInput>(*h->container, p);
        column->pack_end(*composer, Gtk::PACK_SHRINK);
        overlay->add(*column);
        snackbars->add(*overlay);
        window->add(*snackbars);
        platform::ProviderScope::attach(*snackbars, *h->container);
        window->show_all();
        viewtest::paintFrames(*window, h->loop, 2);
        viewtest::settle(h->loop);
        dir = std::filesystem::temp_directory_path() / ("composer-ui-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        window.reset();
        if (h) viewtest::settle(h->loop, 2);
        keep.clear();
        h.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void settle() {
        h->drain();
        viewtest::settle(h->loop, 3);
    }
    Gtk::Widget* find(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    std::string placeholderShown() {
        auto all = viewtest::findAll(window.get(), "composer-placeholder", false);
        return all.empty() ? std::string("<none>") : dynamic_cast<Gtk::Label*>(all.front())->get_text().raw();
    }
    std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    void drop(const std::vector<std::string>& paths) {
        auto* target = dynamic_cast<ComposerImageDropTarget*>(find("composer-image-drop-target"));
        ASSERT_NE(target, nullptr);
        target->handleDrop(paths);
        notice = snackbars->currentMessage();
        viewtest::settle(h->loop, 3);
    }
    std::vector<std::string> textPostsSent() {
        std::vector<std::string> out;
        for (const auto& c : h->calls.all)
            if (c.what == "createTextPost") out.push_back(c.ids.at(1) + "@" + c.ids.at(3));
        return out;
    }
};

TEST_F(UnifiedMessageInputTest, EachModeHasItsPlaceholderAndBlankTextNeverSends) {
    struct Case {
        UnifiedInputMode mode;
        const char* placeholder;
    };
    for (const Case& c : {Case{UnifiedInputMode::chat, "Type a message"},
                          Case{UnifiedInputMode::space, "Share something with this space..."},
                          Case{UnifiedInputMode::veska, "Ask Veska anything about dentistry…"}}) {
        UnifiedMessageInput::Params p;
        p.mode = c.mode;
        p.chatId = "room-1";
        p.spaceId = "space-1";
        open(p);
        EXPECT_EQ(placeholderShown(), c.placeholder);
        EXPECT_EQ(uitest::accessibleOf(*composer->textView()).name, c.placeholder);
        composer->setText("  \n\n  ");
        settle();
        EXPECT_FALSE(composer->sendButton()->get_sensitive()) << "only blanks: dimmed";
        EXPECT_EQ(uitest::accessibleOf(*composer->sendButton()).name, "Send message");
        EXPECT_FALSE(uitest::accessibleOf(*composer->sendButton()).enabled);
        composer->setText("Hello");
        settle();
        EXPECT_TRUE(composer->sendButton()->get_sensitive());
        EXPECT_EQ(uitest::accessibleOf(*composer->attachButton()).name, "Attach");
        EXPECT_EQ(composer->attachButton()->get_tooltip_text(), "Attach");
        TearDown();
    }
}

TEST_F(UnifiedMessageInputTest, EnterBreaksTheLineAndTheFieldGrowsToFiveLines) {
    UnifiedMessageInput::Params p;
    p.mode = UnifiedInputMode::chat;
    p.chatId = "room-1";
    open(p);
    composer->focusField();
    settle();
    for (GdkModifierType m : {GdkModifierType(0), GDK_SHIFT_MASK, GDK_CONTROL_MASK}) {
        viewtest::sendKey(*window, h->loop, GDK_KEY_a);
        viewtest::sendKey(*window, h->loop, GDK_KEY_Return, m);
    }
    settle();
    EXPECT_EQ(composer->text(), "a\na\na\n");
    EXPECT_TRUE(chats->sentMessages.empty()) << "no key sends";
    ASSERT_TRUE(viewtest::runUntil(h->loop, [&] { return composer->visibleLines() == 4; }))
        << composer->visibleLines() << " " << composer->textView()->get_allocated_height();
    composer->setText("1\n2\n3\n4\n5\n6\n7\n8");
    ASSERT_TRUE(viewtest::runUntil(h->loop, [&] { return composer->visibleLines() == UnifiedMessageInput::kMaxLines; }))
        << composer->visibleLines() << " " << composer->textView()->get_allocated_height() << " "
        << composer->textView()->get_parent()->get_allocated_height();
    composer->setText("one");
    ASSERT_TRUE(viewtest::runUntil(h->loop, [&] { return composer->visibleLines() == 1; }))
        << composer->visibleLines() << " " << composer->textView()->get_allocated_height() << " "
        << composer->textView()->get_parent()->get_allocated_height();
}

TEST_F(UnifiedMessageInputTest, FocusCallsTheChatHostAndNothingInSpaceMode) {
    UnifiedMessageInput::Params p;
    p.mode = UnifiedInputMode::chat;
    p.chatId = "room-1";
    open(p);
    composer->focusField();
    settle();
    EXPECT_TRUE(composer->textView()->is_focus());
    EXPECT_EQ(activity, std::vector<std::string>{"chat"});
    TearDown();
    activity.clear();
    p.mode = UnifiedInputMode::space;
    p.spaceId = "space-1";
    open(p);
    composer->focusField();
    settle();
    EXPECT_TRUE(activity.empty());
}

TEST_F(UnifiedMessageInputTest, SpaceModeStopsAt2000CharactersAndPostsTheTrimmedText) {
    UnifiedMessageInput::Params p;
    p.mode = UnifiedInputMode::space;
    p.spaceId = "space-1";
    open(p);
    composer->setText(std::string(2100, 'x'));
    EXPECT_EQ(composer->text().size(), 2000u) << "a longer paste keeps what fits";
    composer->focusField();
    viewtest::sendKey(*window, h->loop, GDK_KEY_y);
    EXPECT_EQ(composer->text().size(), 2000u) << "typing stops at the limit";
    EXPECT_EQ(find("composer-counter"), nullptr);

    composer->setText("  Anyone tried the new bur?  ");
    h->posts->holdTexts = true;
    composer->sendButton()->clicked();
    settle();
    EXPECT_TRUE(composer->sending());
    EXPECT_EQ(placeholderShown(), "Creating post...");
    EXPECT_EQ(uitest::accessibleOf(*composer->sendButton()).name, "Sending");
    EXPECT_FALSE(composer->textView()->get_sensitive());
    composer->sendButton()->clicked();
    settle();
    EXPECT_EQ(textPostsSent(), std::vector<std::string>{"Anyone tried the new bur?@space-1"}) << "one post in flight";
    h->posts->heldTexts.front().setValue();
    settle();
    EXPECT_FALSE(composer->sending());
    EXPECT_EQ(composer->text(), "");
}

TEST_F(UnifiedMessageInputTest, AFailedSpacePostKeepsTheTextAndShowsTheErrorUntilTyping) {
    UnifiedMessageInput::Params p;
    p.mode = UnifiedInputMode::space;
    p.spaceId = "space-1";
    open(p);
    h->posts->writeFails["*"] = std::make_exception_ptr(std::runtime_error("refused"));
    composer->setText("Keep me");
    composer->sendButton()->clicked();
    settle();
    EXPECT_EQ(composer->text(), "Keep me");
    EXPECT_EQ(composer->errorText(), std::optional<std::string>(UnifiedMessageInput::kSpacePostFailed));
    EXPECT_TRUE(find("composer-box")->get_style_context()->has_class("has-error"));
    auto* line = dynamic_cast<Gtk::Label*>(find("composer-error"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->get_text(), UnifiedMessageInput::kSpacePostFailed);
    viewtest::shotLightAndDark(*window, h->loop, "composer-space-error");
    composer->setText("Keep me!");
    settle();
    EXPECT_FALSE(composer->errorText().has_value());
    EXPECT_FALSE(find("composer-box")->get_style_context()->has_class("has-error"));
}

TEST_F(UnifiedMessageInputTest, ASharedCaseIsPostedAsItsReferenceTextAndAFailureSaysSo) {
    UnifiedMessageInput::Params p;
    p.mode = UnifiedInputMode::space;
    p.spaceId = "space-1";
    open(p);
    composer->setText("typed");
    auto shared = std::make_shared<CaseModel>(CaseModel::fromJson(Json{{"id", "c42"}, {"ownerId", "u2"}, {"title", "Molar"}}));
    auto sharing = composer->sharePostableInSpace(shared);
    settle();
    EXPECT_EQ(textPostsSent(), std::vector<std::string>{"REF:cases:c42@space-1"});
    EXPECT_EQ(composer->text(), "typed") << "the typed text is neither used nor cleared";
    h->posts->writeFails["*"] = std::make_exception_ptr(std::runtime_error("refused"));
    auto again = composer->sharePostableInSpace(shared);
    settle();
    EXPECT_EQ(composer->errorText(), std::optional<std::string>("Failed to share this case. Please try again."));
    EXPECT_EQ(composer->text(), "typed");
}

TEST_F(UnifiedMessageInputTest, WhileVeskaAnswersTheSendControlStopsAndTheTextWaits) {
    UnifiedMessageInput::Params p;
    p.mode = UnifiedInputMode::veska;
    open(p);
    EXPECT_NE(find("veska-effort-pill"), nullptr);
    composer->setText(" What is a pulpotomy? ");
    composer->sendButton()->clicked();
    settle();
    EXPECT_EQ(assistant->asked, std::vector<std::string>{"What is a pulpotomy?"});
    EXPECT_EQ(composer->text(), "");
    EXPECT_EQ(activity, std::vector<std::string>{"veska"});

    assistant->set(true, {});
    settle();
    EXPECT_EQ(composer->sendButton()->get_name(), "veska-stop-button");
    EXPECT_EQ(uitest::accessibleOf(*composer->sendButton()).name, "Stop generating");
    EXPECT_TRUE(uitest::accessibleOf(*composer->sendButton()).enabled);
    EXPECT_EQ(placeholderShown(), "Veska is thinking…");
    composer->setText("And after?");
    settle();
    EXPECT_TRUE(composer->textView()->get_sensitive()) << "the field stays editable";
    EXPECT_FALSE(composer->canSend());
    composer->sendButton()->clicked();
    settle();
    EXPECT_EQ(assistant->stops, 1);
    EXPECT_EQ(assistant->asked.size(), 1u);
    EXPECT_EQ(composer->text(), "And after?");
    EXPECT_EQ(composer->sendButton()->get_name(), "composer-send-button");
    EXPECT_TRUE(composer->canSend());
}

TEST_F(UnifiedMessageInputTest, APinnedCaseWithAnEmptyTitleShowsCaseAndItsRemoveUnpins) {
    UnifiedMessageInput::Params p;
    p.mode = UnifiedInputMode::veska;
    open(p);
    EXPECT_EQ(find("veska-pinned-case-chip"), nullptr);
    assistant->set(false, {std::string("c1"), std::string("")});
    settle();
    ASSERT_NE(find("veska-pinned-case-chip"), nullptr);
    auto* title = dynamic_cast<Gtk::Label*>(find("veska-pinned-case-chip-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get_text(), "Case");
    auto* remove = dynamic_cast<Gtk::Button*>(find("veska-pinned-case-remove"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*remove).name, "Remove case");
    viewtest::paintFrames(*window, h->loop, 2);
    viewtest::screenshotIfAsked(*window, "composer-veska-pinned");
    remove->clicked();
    settle();
    EXPECT_EQ(assistant->unpins, 1);
    EXPECT_EQ(find("veska-pinned-case-chip"), nullptr);
}

TEST_F(UnifiedMessageInputTest, DropsAttachTheFirstPhotoAsARemovableChipAndRefuseText) {
    UnifiedMessageInput::Params p;
    p.mode = UnifiedInputMode::chat;
    p.chatId = "room-1";
    open(p);
    const auto jpeg = quorvane::testing::splitJpeg(16, 12);
    drop({writeFile("notes.txt", {'h', 'i'})});
    EXPECT_FALSE(composer->attachedPhoto().has_value());
    EXPECT_EQ(notice, kComposerDropNotPhotoText);
    EXPECT_FALSE(composer->sendButton()->get_sensitive());
    snackbars->clearSnackbars();

    // The preview is not opened here: the chip is what stays on the composer.
    drop({writeFile("a.jpg", jpeg), writeFile("b.jpg", jpeg)});
    ASSERT_TRUE(composer->attachedPhoto().has_value());
    EXPECT_EQ(composer->attachedPhoto()->name(), "a.jpg");
    EXPECT_EQ(notice, kComposerDropFirstPhotoText);
    EXPECT_TRUE(composer->sendButton()->get_sensitive());
    ASSERT_NE(find("composer-attached-photo"), nullptr);
    auto* remove = dynamic_cast<Gtk::Button*>(find("composer-attached-photo-remove"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*remove).name, "Remove photo");
    remove->clicked();
    settle();
    EXPECT_FALSE(composer->attachedPhoto().has_value());
    EXPECT_EQ(find("composer-attached-photo"), nullptr);
    EXPECT_FALSE(composer->sendButton()->get_sensitive());
}

TEST_F(UnifiedMessageInputTest, OutsideChatADroppedPhotoIsRefusedAndSendStaysDimmed) {
    UnifiedMessageInput::Params p;
    p.mode = UnifiedInputMode::space;
    p.spaceId = "space-1";
    open(p);
    drop({writeFile("a.jpg", quorvane::testing::splitJpeg(16, 12))});
    EXPECT_FALSE(composer->attachedPhoto().has_value());
    EXPECT_EQ(notice, UnifiedMessageInput::kPhotoNotHere);
    EXPECT_FALSE(composer->sendButton()->get_sensitive());
}

TEST_F(UnifiedMessageInputTest, APhotoAndTextGoAsOnePhotoMessageWithItsCaption) {
    UnifiedMessageInput::Params p;
    p.mode = UnifiedInputMode::chat;
    p.chatId = "room-1";
    open(p);
    composer->attachImage(PickedFile::inMemory(writeFile("a.jpg", quorvane::testing::splitJpeg(16, 12)),
                                               quorvane::testing::splitJpeg(16, 12), std::string("image/jpeg")),
                          false);
    composer->setText("  Day 3  ");
    settle();
    composer->sendButton()->clicked();
    settle();
    ASSERT_TRUE(viewtest::runUntil(h->loop, [&] { return !chats->sentMessages.empty(); }));
    ASSERT_EQ(chats->sentMessages.size(), 1u);
    const Message& sent = chats->sentMessages.front();
    EXPECT_EQ(sent.messageType, MessageType::image);
    EXPECT_EQ(sent.caption, std::optional<std::string>("Day 3"));
    ASSERT_TRUE(sent.photo.has_value());
    EXPECT_EQ(sent.photo->id.rfind("stored-", 0), 0u);
    EXPECT_EQ(composer->text(), "");
    EXPECT_FALSE(composer->attachedPhoto().has_value());
    EXPECT_EQ(activity.back(), "chat");
}

TEST_F(UnifiedMessageInputTest, NothingToSendShowsRequiredAndKeepsTheSpaces) {
    UnifiedMessageInput::Params p;
    p.mode = UnifiedInputMode::chat;
    p.chatId = "room-1";
    p.showAssistantButton = true;
    open(p);
    composer->setText("   ");
    auto sending = composer->onSend();
    settle();
    auto dialogs = viewtest::findAll(window.get(), "c-dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(composer->text(), "   ");
    EXPECT_TRUE(chats->sentMessages.empty());
    ASSERT_NE(composer->assistantButton(), nullptr);
    EXPECT_EQ(uitest::accessibleOf(*composer->assistantButton()).name, "AI assistant");
}

}  // namespace
}  // namespace quorvane

// The composer row in a window under Xvfb, over the sheets it opens: the
// send button's look follows the text, a held image and the host's
// attachment; a picked image reaches the host only once confirmed in its
// preview (closed, it is dropped and the button stays as it was); the
// preview's chip, its undecodable image and its send variant; "Case" opens
// the post picker, whose tap hands the case over; and the row is walked
// with Tab, each control named.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <fstream>
#include <stdexcept>

#include "app/models/cases/case_model.h"
#include "app/models/user/member_list.h"
#include "app/providers/articles/articles_provider.h"
#include "app/providers/cases/case_lists.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/import/pick_single_image.h"
#include "app/views/chat/components/image_preview_sheet.h"
#include "app/views/chat/components/message_input_field.h"
#include "app/views/chat/components/postable_picker.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

// What the desktop's file chooser hands back, one file a pick.
class ChosenPictures final : public SystemImagePicker {
public:
    platform::Future<std::optional<PickedFile>> pickImage(Gtk::Widget&, ImagePickSourceKind, int) override {
        ++asked;
        if (files.empty()) return platform::makeReadyFuture(std::optional<PickedFile>());
        PickedFile next = files.front();
        files.pop_front();
        return platform::makeReadyFuture(std::optional<PickedFile>(next));
    }
    std::deque<PickedFile> files;
    int asked = 0;
};

class OneMember final : public AllUsersController {
public:
    platform::Future<MemberList> build() override {
        UserModel u;
        u.id = "u1";
        u.firstName = "Dana";
        u.lastName = "Reyes";
        return platform::makeReadyFuture(MemberList(std::vector<UserModel>{u}));
    }
};
class QuietRelationships final : public UserRelationshipsController {
public:
    platform::Future<std::monostate> build() override { return platform::makeReadyFuture(std::monostate{}); }
};
class NoLazyUsers final : public LazyUsersController {
public:
    UserMap build() override { return {}; }
};

PostablePtr composerCase(const std::string& id, const std::string& title) {
    return std::make_shared<CaseModel>(
        CaseModel::fromJson(Json{{"id", id}, {"ownerId", "u1"}, {"title", title}, {"published", true}}));
}

class MessageInputFieldUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    void SetUp() override { dir = ::testing::TempDir(); }
    void open(std::string chatName = "", bool hasAttachment = false) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(
            systemImagePickerProvider.overrideWithValue(std::static_pointer_cast<SystemImagePicker>(pictures)));
        o.overrides.push_back(publishedCasesProvider.overrideWithValue(platform::AsyncValue<PostableList>::data(
            {composerCase("c1", "Upper molar crown"), composerCase("c2", "Lower incisor")})));
        o.overrides.push_back(
            articlesProvider.overrideWithValue(platform::AsyncValue<std::vector<PostablePtr>>::data({})));
        o.overrides.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<OneMember>(); }));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>("u1")));
        o.overrides.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<NoLazyUsers>(); }));
        o.overrides.push_back(
            userRelationshipsControllerProvider.overrideWith([] { return std::make_shared<QuietRelationships>(); }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(720, 800);
        overlays = Gtk::make_managed<platform::OverlayHost>();
        buffer = Gtk::TextBuffer::create();
        MessageInputField::Params p;
        p.onSend = [this] { ++sends; };
        p.chatName = std::move(chatName);
        p.onImageSelected = [this](PickedFile f) { images.push_back(f.path); };
        p.onPostableSelected = [this](PostablePtr post) { posts.push_back(post ? post->id() : "null"); };
        p.textController = buffer;
        p.hasAttachment = hasAttachment;
        field = Gtk::make_managed<MessageInputField>(*container, p);
        field->set_valign(Gtk::ALIGN_END);
        overlays->add(*field);
        window->add(*overlays);
        platform::ProviderScope::attach(*overlays, *container);
        window->show_all();
        viewtest::paintFrames(*window, loop, 2);
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
        container.reset();
        loop.runUntilIdle();
    }
    std::string jpeg(const std::string& name) {
        const std::string path = dir + "/" + name;
        const auto bytes = quorvane::testing::splitJpeg(320, 240);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    bool active() const { return field->sendButton()->get_style_context()->has_class("suggested-action"); }
    Gtk::Button* button(const std::string& name) {
        auto found = viewtest::findAll(window.get(), name);
        return found.empty() ? nullptr : dynamic_cast<Gtk::Button*>(found.front());
    }
    void press(const std::string& name) {
        Gtk::Button* b = button(name);
        ASSERT_NE(b, nullptr) << name << " is not on screen";
        b->clicked();
        viewtest::settle(loop, 3);
    }
    // Attach media, then "Photos": the preview of the next picture opens.
    void pickAPhoto() {
        field->attachButton()->clicked();
        viewtest::settle(loop, 3);
        ASSERT_NO_FATAL_FAILURE(press("media-source-photos"));
        ASSERT_NE(button("image-preview-confirm"), nullptr) << "the preview did not open";
    }

    platform::TestEventLoop loop;
    std::string dir;
    std::shared_ptr<ChosenPictures> pictures = std::make_shared<ChosenPictures>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::OverlayHost* overlays = nullptr;
    Glib::RefPtr<Gtk::TextBuffer> buffer;
    MessageInputField* field = nullptr;
    int sends = 0;
    std::vector<std::string> images;
    std::vector<std::string> posts;
};

TEST_F(MessageInputFieldUiTest, TheSendButtonsLookFollowsTheTextAndItsTapAlwaysReachesTheHost) {
    open();
    struct Case {
        const char* text;
        bool active;
    };
    for (const Case& c : {Case{"", false}, Case{"   ", false}, Case{" \n\t\n ", false}, Case{"Thanks!", true},
                          Case{"  a  ", true}, Case{"", false}}) {
        buffer->set_text(c.text);
        viewtest::settle(loop, 1);
        EXPECT_EQ(active(), c.active) << "'" << c.text << "'";
        EXPECT_EQ(field->userCanSendMessage(), c.active) << "'" << c.text << "'";
    }
    // Dimmed, the tap still goes to the host, which decides.
    field->sendButton()->clicked();
    EXPECT_EQ(sends, 1);
    // The host's attachment makes an empty text sendable.
    field->setHasAttachment(true);
    EXPECT_TRUE(active());
    field->setHasAttachment(false);
    EXPECT_FALSE(active());
}

TEST_F(MessageInputFieldUiTest, AHostHoldingAnAttachmentStartsActive) {
    open("", true);
    EXPECT_TRUE(active());
    EXPECT_TRUE(buffer->get_text().empty());
}

TEST_F(MessageInputFieldUiTest, AnImageClosedInThePreviewIsDroppedAndAConfirmedOneReachesTheHostOnce) {
    const std::string first = jpeg("first.jpg"), second = jpeg("second.jpg");
    pictures->files.push_back(PickedFile::onDisk(first, std::string("image/jpeg")));
    pictures->files.push_back(PickedFile::onDisk(second, std::string("image/jpeg")));
    open();
    ASSERT_FALSE(active());

    ASSERT_NO_FATAL_FAILURE(pickAPhoto());
    EXPECT_EQ(pictures->asked, 1);
    // No room name: the chip says "Chat".
    auto chips = viewtest::findAll(window.get(), "image-preview-chip");
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(chips.front())->get_text(), "Chat");
    EXPECT_EQ(uitest::accessibleOf(*button("image-preview-close")).name, "Close");
    EXPECT_EQ(uitest::accessibleOf(*button("image-preview-confirm")).name, "Use this image");
    // Closed without confirming: the host hears nothing and the button does
    // not claim an image that will never be sent.
    ASSERT_NO_FATAL_FAILURE(press("image-preview-close"));
    EXPECT_EQ(button("image-preview-confirm"), nullptr) << "the preview stayed open";
    EXPECT_TRUE(images.empty());
    EXPECT_FALSE(field->imageFile().has_value());
    EXPECT_FALSE(active());

    // Confirmed: held, told once, and the button turns active.
    ASSERT_NO_FATAL_FAILURE(pickAPhoto());
    ASSERT_NO_FATAL_FAILURE(press("image-preview-confirm"));
    EXPECT_EQ(button("image-preview-confirm"), nullptr) << "the preview stayed open";
    EXPECT_EQ(images, std::vector<std::string>{second});
    ASSERT_TRUE(field->imageFile().has_value());
    EXPECT_EQ(field->imageFile()->path, second);
    EXPECT_TRUE(active());
    EXPECT_EQ(sends, 0) << "the composer sends nothing itself";
}

TEST_F(MessageInputFieldUiTest, NoFileFromThePickerChangesNothing) {
    open();
    ASSERT_TRUE(pictures->files.empty());
    field->attachButton()->clicked();
    viewtest::settle(loop, 3);
    ASSERT_NO_FATAL_FAILURE(press("media-source-photos"));
    EXPECT_EQ(pictures->asked, 1);
    EXPECT_EQ(button("image-preview-confirm"), nullptr);
    EXPECT_EQ(overlays->layerCount(), 0);
    EXPECT_FALSE(field->imageFile().has_value());
    EXPECT_FALSE(active());
}

TEST_F(MessageInputFieldUiTest, ThePreviewNamesItsRoomShowsAnUndecodableImageAsAnIconAndItsSendVariantSends) {
    open("Endo study group");
    const std::string broken = dir + "/broken.jpg";
    std::ofstream(broken, std::ios::binary) << "not an image";
    std::vector<std::string> edited;
    auto shown = showImagePreview(*field, PickedFile::onDisk(broken), "Endo study group",
                                  [&](PickedFile f) { edited.push_back(f.path); });
    viewtest::settle(loop, 3);
    auto sheets = viewtest::findAll(window.get(), "image-preview-sheet");
    ASSERT_EQ(sheets.size(), 1u);
    auto* sheet = dynamic_cast<ImagePreviewSheet*>(sheets.front());
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->decoded());
    EXPECT_EQ(sheet->chipText(), "Endo study group");
    auto images = viewtest::findAll(window.get(), "image-preview-image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(uitest::accessibleOf(*images.front()).name, "The image could not be shown");
    // Escape dismisses it: no image, and the future says so.
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    viewtest::settle(loop, 3);
    ASSERT_TRUE(shown.isReady());
    EXPECT_FALSE(shown.get());
    EXPECT_TRUE(edited.empty());

    // The send variant: its confirm sends after the next frame, and an error
    // the host throws goes no further.
    int sent = 0;
    auto sending = showImagePreview(*field, PickedFile::onDisk(jpeg("ok.jpg")), "", nullptr, [&] {
        ++sent;
        throw std::runtime_error("offline");
    });
    viewtest::settle(loop, 3);
    Gtk::Button* confirm = button("image-preview-confirm");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(uitest::accessibleOf(*confirm).name, "Send");
    confirm->clicked();
    viewtest::paintFrames(*window, loop, 2);
    viewtest::settle(loop, 3);
    EXPECT_EQ(sent, 1);
    ASSERT_TRUE(sending.isReady());
    EXPECT_TRUE(sending.get());
    EXPECT_EQ(button("image-preview-confirm"), nullptr);
}

TEST_F(MessageInputFieldUiTest, CaseOpensThePostPickerAndATapHandsTheCaseOverWithoutAConfirmStep) {
    open();
    field->attachButton()->clicked();
    viewtest::settle(loop, 3);
    ASSERT_NO_FATAL_FAILURE(press("media-source-case"));
    viewtest::paintFrames(*window, loop, 2);
    viewtest::settle(loop, 3);
    std::vector<PostableTile*> tiles;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (!w || !w->get_visible()) return;
        if (auto* t = dynamic_cast<PostableTile*>(w)) tiles.push_back(t);
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    walk(window.get());
    ASSERT_EQ(tiles.size(), 2u) << "the post picker for cases did not open";
    const std::vector<Gtk::Widget*> inTile = viewtest::focusableUnder(*tiles.back());
    ASSERT_FALSE(inTile.empty());
    inTile.front()->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    viewtest::settle(loop, 3);
    EXPECT_EQ(posts, std::vector<std::string>{"c2"});
    EXPECT_TRUE(viewtest::findAll(window.get(), "postable-picker-confirm-button").empty());
    EXPECT_EQ(overlays->layerCount(), 0) << "the picker's sheet stayed open";
}

TEST_F(MessageInputFieldUiTest, TabReachesAttachTextAndSendEachNamedAndReturnAddsALine) {
    open();
    const std::vector<Gtk::Widget*> reached = viewtest::tabWalk(*window, loop, *field->attachButton());
    std::vector<std::string> names;
    for (Gtk::Widget* w : reached) {
        ASSERT_NE(w, nullptr);
        names.push_back(w->get_name());
        EXPECT_FALSE(uitest::accessibleOf(*w).name.empty()) << w->get_name() << " has no name";
    }
    EXPECT_EQ(names, (std::vector<std::string>{"composer-attach", "composer-text", "composer-send"}));
    EXPECT_EQ(uitest::accessibleOf(*field->attachButton()).name, "Attach media");
    EXPECT_EQ(uitest::accessibleOf(*field->sendButton()).name, "Send message");
    EXPECT_EQ(uitest::accessibleOf(*field->textView()).name, "Type a message (optional)");
    // Shift+Tab walks it back the same way.
    field->sendButton()->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(window->get_focus(), field->textView());
    viewtest::sendKey(*window, loop, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(window->get_focus(), field->attachButton());

    // Return in the text box is a line break, not a send.
    field->textView()->grab_focus();
    buffer->set_text("Line one");
    buffer->place_cursor(buffer->end());
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    EXPECT_EQ(buffer->get_text(), "Line one\n");
    EXPECT_EQ(sends, 0);
    // Enter on the send button is the tap.
    field->sendButton()->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    EXPECT_EQ(sends, 1);
    // Enter on the attach button opens the picker, its rows reached by Tab.
    field->attachButton()->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    viewtest::settle(loop, 3);
    ASSERT_NE(button("media-source-photos"), nullptr) << "the media source picker did not open";
    EXPECT_EQ(overlays->layerCount(), 1);
}

}  // namespace

// The comments section, the inline composer, the delete dialog, the image
// comment page and the report sheet in a window under Xvfb, on the real
// repositories against the local backend program.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>
#include <httplib.h>
#include <nlohmann/json.hpp>


#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/notifications/notification_repository.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/postable/postable_repository.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/repositories/report/report_repository.h"
#include "app/views/comments/comments_controller.h"
#include "app/views/comments/comments_view.h"
#include "app/views/comments/image_comment_view.h"
#include "app/views/comments/inline_comment_composer.h"
#include "app/views/reports/report_content_sheet.h"
#include "app/widgets/shared/confirm_delete_dialog.h"
#include "devserver/areas/comments/comments_api.h"
#include "devserver/areas/postable/demo_posts.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/devserver/devserver_session.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

std::string postOf(const char* name) { return devserver::demoPostId(devserver::demoPost(name)); }

class CommentsSectionUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            devserver_session::start(child, {"--port", "0", "--ephemeral", "--quiet", "--test-faults"}, port));
        session.bearer = devserver_session::signIn(port);
        ASSERT_FALSE(session.bearer->empty());
        PollEtagInterceptor::instance()->clear();
        api = VexoInstance::create(session.hooks(), std::nullopt, devserver_session::apiConfig(port));
        platform::ProviderContainer::Options o;
        o.overrides.push_back(commentRepositoryProvider.overrideWithValue(std::make_shared<CommentRepositoryImpl>(api)));
        o.overrides.push_back(followRepositoryProvider.overrideWithValue(std::make_shared<FollowRepositoryImpl>(api)));
        o.overrides.push_back(
            notificationRepositoryProvider.overrideWithValue(std::make_shared<NotificationRepositoryImpl>(api)));
        o.overrides.push_back(postableRepositoryProvider.overrideWithValue(std::make_shared<PostableRepositoryImpl>(api)));
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(std::make_shared<GalleryRepositoryImpl>(
            api, [](PhotoModel, std::optional<std::string>) {
                return platform::Future<std::optional<PhotoModel>>::ready(std::nullopt);
            })));
        o.overrides.push_back(reportRepositoryProvider.overrideWithValue(std::make_shared<ReportRepositoryImpl>(api)));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(devserver::demoMemberId("dana-reyes")));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));

        window = std::make_unique<Gtk::Window>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        overlays->add(*scroller);
        snackbars->add(*overlays);
        window->add(*snackbars);
        platform::ProviderScope::attach(*snackbars, *container);
        window->set_default_size(720, 900);
        window->show_all();
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop);
        container.reset();
        loop.runUntilIdle();
    }

    CommentsView& open(const std::string& postId, bool withComposer = true) {
        post = postId;
        composer = withComposer ? Gtk::make_managed<InlineCommentComposer>(
                                      InlineCommentComposer::Params{postId, "", PostKind::cases})
                                : nullptr;
        section = Gtk::make_managed<CommentsView>(CommentsView::Params{
            .postId = postId, .postCreatorId = "", .postKind = PostKind::cases, .likeCount = 2, .composer = composer});
        scroller->add(*section);
        section->show();
        pump();
        return *section;
    }
    void pump() { viewtest::settle(loop, 3); }
    bool await(const std::function<bool()>& until) {
        return devserver_session::awaitOn(loop, until, std::chrono::milliseconds(50), [] { uitest::pumpGtk(); });
    }
    template <class W = Gtk::Widget>
    W* named(const std::string& name) {
        auto found = viewtest::findAll(window.get(), name);
        return found.empty() ? nullptr : dynamic_cast<W*>(found.front());
    }
    Gtk::Widget* shown(const std::string& name) {
        Gtk::Widget* w = named(name);
        return w && w->is_visible() && w->get_mapped() ? w : nullptr;
    }
    bool loaded() {
        const auto v = platform::read(*container, commentsControllerProvider(post));
        return v.valueOrNull() && v.valueOrNull()->status != StateStatus::loading;
    }
    std::string labelOf(const std::string& name) {
        if (auto* l = named<Gtk::Label>(name)) return l->get_text();
        if (auto* b = named<Gtk::Button>(name)) return b->get_label();
        return "";
    }
    Json call(const std::string& method, const std::string& path, const Json& body = nullptr) {
        return devserver_session::call(port, *session.bearer, method, path, body);
    }
    void fault(const char* method, const char* route, int status, int count) {
        httplib::Client c("127.0.0.1", port);
        c.Post("/test/faults", Json{{"method", method}, {"route", route}, {"status", status}, {"count", count}}.dump(),
               "application/json");
    }
    void clearFaults() { httplib::Client("127.0.0.1", port).Delete("/test/faults"); }
    void click(const std::string& name) {
        auto* b = named<Gtk::Button>(name);
        ASSERT_NE(b, nullptr) << name;
        b->clicked();
        pump();
    }
    std::string snackbar() { return snackbars->currentMessage(); }

    platform::TestEventLoop loop;
    devserver_program::Child child;
    int port = 0;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    Gtk::ScrolledWindow* scroller = nullptr;
    CommentsView* section = nullptr;
    InlineCommentComposer* composer = nullptr;
    std::string post;
};

TEST_F(CommentsSectionUiTest, TheHeaderSpaceThreadsAndRepliesOfACaseSharedToTwoSpaces) {
    const std::string crown = postOf("crown-upper-molar");
    Json shared = call("POST", "/postables/" + crown + "/spaces",
                       Json{{"spaceIds", Json::array({devserver::demoSpaceId("restorative-circle"),
                                                      devserver::demoSpaceId("endo-forum")})}});
    ASSERT_TRUE(shared.is_object()) << shared.dump();
    open(crown, false);
    EXPECT_TRUE(shown("comments-loading") || loaded()) << "a spinner while the first load runs";
    ASSERT_TRUE(await([&] { return loaded() && section->sectionSpaceIds().size() == 2; }));
    pump();
    EXPECT_EQ(section->headerLabel(), "Comments: 1") << "the reply is not counted";
    EXPECT_EQ(labelOf("comments-view-count"), "Comments: 1");
    EXPECT_EQ(uitest::accessibleOf(*named("comments-view-like")).name, "Like, 2 likes");
    const std::vector<std::string> order{devserver::demoSpaceId("endo-forum"),
                                         devserver::demoSpaceId("restorative-circle")};
    EXPECT_EQ(section->sectionSpaceIds(), order) << "sorted by name, ignoring case";
    for (const std::string& id : order) {
        EXPECT_NE(shown("comments-space-empty-" + id), nullptr);
        EXPECT_NE(shown("comments-space-add-" + id), nullptr);
    }
    EXPECT_EQ(labelOf("comments-space-title-" + order[0]), "Endodontics Forum");

    const std::string first = devserver::demoId("comment", "crown-upper-molar#0");
    const std::string reply = devserver::demoId("comment", "crown-upper-molar#1");
    ASSERT_NE(shown("comment-tile-" + first), nullptr);
    EXPECT_EQ(named("comment-tile-" + reply), nullptr) << "a reply has no tile of its own";
    EXPECT_EQ(labelOf("comment-replies-" + first), "1 reply");
    EXPECT_EQ(shown("nested-comment-" + reply), nullptr) << "replies start hidden";
    click("comment-replies-" + first);
    EXPECT_NE(shown("nested-comment-" + reply), nullptr);
    EXPECT_EQ(named("comment-menu-" + first), nullptr) << "another member's comment has no menu";
    EXPECT_EQ(uitest::accessibleOf(*named("comment-like-" + first)).name, "Like, 2 likes");

    // A space thread's "Add comment" opens the dialog; a comment posted there shows in that section.
    click("comments-space-add-" + order[1]);
    auto* field = named<Gtk::TextView>("add-comment-field");
    ASSERT_NE(field, nullptr);
    field->get_buffer()->set_text("For the circle");
    click("add-comment-post");
    ASSERT_TRUE(await([&] { return named("add-comment-dialog") == nullptr; }));
    ASSERT_TRUE(await([&] { return !shown("comments-space-empty-" + order[1]); }));
    EXPECT_NE(shown("comments-space-empty-" + order[0]), nullptr) << "the other thread is still empty";
    viewtest::screenshotIfAsked(*window, "comments-space-threads");
}

TEST_F(CommentsSectionUiTest, OlderCommentsFailThenLoadOnRetry) {
    open(postOf(devserver::CommentsApi::kBusyCase), false);
    ASSERT_TRUE(await([&] { return loaded(); }));
    pump();
    EXPECT_EQ(section->headerLabel(), "Comments: 200+");
    EXPECT_EQ(section->postLevelList()->commentCount(), 200u);
    EXPECT_EQ(labelOf("comments-older"), "Show older comments");
    fault("GET", "/comments/by_post/:id", 503, 20);
    click("comments-older");
    ASSERT_TRUE(await([&] { return labelOf("comments-older") == "Couldn't load older comments. Try again"; }));
    EXPECT_EQ(section->headerLabel(), "Comments: 200+");
    clearFaults();
    click("comments-older");
    ASSERT_TRUE(await([&] { return section->postLevelList()->commentCount() == 350u; }));
    pump();
    EXPECT_EQ(section->headerLabel(), "Comments: 350");
    EXPECT_EQ(shown("comments-older-footer"), nullptr);
}

TEST_F(CommentsSectionUiTest, AFailedFirstLoadOffersTryAgain) {
    fault("GET", "/comments/by_post/:id", 503, 20);
    open(postOf("crown-upper-molar"), false);
    ASSERT_TRUE(await([&] { return shown("comments-load-failed") != nullptr; }));
    EXPECT_EQ(labelOf("comments-load-failed"), "Failed to load comments");
    EXPECT_EQ(shown("comments-empty"), nullptr) << "a failure does not look like a post without comments";
    clearFaults();
    click("comments-retry");
    ASSERT_TRUE(await([&] { return shown("comment-tile-" + devserver::demoId("comment", "crown-upper-molar#0")); }));
    EXPECT_EQ(shown("comments-load-failed"), nullptr);
}

TEST_F(CommentsSectionUiTest, TheComposerPostsShowsARefusalUnderTheFieldAndTheDialogDeletes) {
    open(postOf("crown-upper-molar"));
    ASSERT_TRUE(await([&] { return loaded(); }));
    EXPECT_FALSE(composer->sendButton().get_sensitive()) << "nothing to send";
    composer->setText("   ");
    pump();
    EXPECT_FALSE(composer->sendButton().get_sensitive()) << "blanks only";
    composer->setText("The patient Jane Doe");
    pump();
    click("inline-comment-send");
    ASSERT_TRUE(await([&] { return shown("inline-comment-refusal") != nullptr; }));
    EXPECT_EQ(composer->text(), "The patient Jane Doe") << "the text stays to be edited";
    EXPECT_FALSE(composer->sending());
    composer->field().get_buffer()->insert_at_cursor("!");
    pump();
    EXPECT_EQ(shown("inline-comment-refusal"), nullptr) << "a change of the text clears it";

    composer->setText("  Lovely margins, thanks  ");
    pump();
    click("inline-comment-send");
    ASSERT_TRUE(await([&] { return composer->text().empty() && !composer->sending(); }));
    std::string mine;
    const auto now = platform::read(*container, commentsControllerProvider(post));
    for (const Comment& c : now.valueOrNull()->comments)
        if (c.commentText == std::optional<std::string>("Lovely margins, thanks")) mine = c.id;
    ASSERT_FALSE(mine.empty()) << "sent trimmed";
    ASSERT_TRUE(await([&] { return shown("comment-menu-" + mine) != nullptr; }));

    auto openDialog = [&] {
        auto* menu = named<Gtk::MenuButton>("comment-menu-" + mine);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(uitest::accessibleOf(*menu).name, "Comment options");
        menu->set_active(true);
        pump();
        auto items = viewtest::findAll(menu->get_popover(), "comment-menu-" + mine + "-delete", false);
        ASSERT_EQ(items.size(), 1u);
        static_cast<Gtk::Button*>(items[0])->clicked();
        pump();
        ASSERT_TRUE(await([&] { return shown("confirm-delete-title") != nullptr; }));
        EXPECT_EQ(labelOf("confirm-delete-title"), "Are You Sure You Want to Delete This Comment?");
    };
    openDialog();
    click("confirm-delete-no");
    ASSERT_TRUE(await([&] { return named("confirm-delete-dialog") == nullptr; }));
    EXPECT_NE(named("comment-tile-" + mine), nullptr) << "kept";
    openDialog();
    viewtest::screenshotIfAsked(*window, "comments-delete-dialog");
    click("confirm-delete-yes");
    ASSERT_TRUE(await([&] { return named("comment-tile-" + mine) == nullptr; }));
    ASSERT_TRUE(await([&] { return call("GET", "/comments/" + mine) == Json(404); }));
}

TEST_F(CommentsSectionUiTest, EveryControlHasANameAndEnterPressesTheFocusedOne) {
    open(postOf("crown-upper-molar"));
    ASSERT_TRUE(await([&] { return loaded(); }));
    pump();
    int buttons = 0;
    std::function<void(Gtk::Widget&)> visit = [&](Gtk::Widget& w) {
        if (auto* b = dynamic_cast<Gtk::Button*>(&w); b && b->get_visible() && b->get_mapped()) {
            ++buttons;
            EXPECT_TRUE(b->get_can_focus()) << b->get_name();
            EXPECT_FALSE(uitest::accessibleOf(*b).name.empty()) << b->get_name() << " has no accessible name";
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(&w))
            for (Gtk::Widget* child : c->get_children()) visit(*child);
    };
    visit(*section);
    EXPECT_GE(buttons, 5);
    // The like button, reached by focus, takes Enter.
    const std::string first = devserver::demoId("comment", "crown-upper-molar#0");
    auto* like = named<Gtk::Button>("comment-like-" + first);
    ASSERT_NE(like, nullptr);
    like->grab_focus();
    pump();
    ASSERT_TRUE(like->is_focus());
    // Enter, as the window's key binding gives it to the focused control.
    EXPECT_TRUE(gtk_bindings_activate(G_OBJECT(window->gobj()), GDK_KEY_Return, GdkModifierType(0)));
    ASSERT_TRUE(await([&] {
        auto* now = named<Gtk::Button>("comment-like-" + first);
        return now && uitest::accessibleOf(*now).name == "Liked, 3 likes";
    }));
    // Tab moves on from the field to the send button.
    composer->setText("x");
    pump();
    composer->field().grab_focus();
    pump();
    EXPECT_TRUE(gtk_bindings_activate(G_OBJECT(window->gobj()), GDK_KEY_Tab, GdkModifierType(0)));
    pump();
    EXPECT_TRUE(composer->sendButton().is_focus());
}

TEST_F(CommentsSectionUiTest, TheImageCommentPageShowsHeldBytesOrItsUnavailableState) {
    const auto jpeg = quorvane::testing::splitJpeg(320, 240);
    Comment withBytes{"c1", "u1", "p1", platform::Clock::system().now().toUtc(), CommentType::image,
                      std::string("Before shaping")};
    PhotoModel photo;
    photo.id = "ph1";
    photo.body = jpeg;
    withBytes.photoModel = photo;
    auto* page = Gtk::make_managed<ImageCommentView>(ImageCommentViewArguments{withBytes, std::nullopt});
    scroller->add(*page);
    page->show();
    pump();
    EXPECT_EQ(page->shown(), ImageCommentView::Shown::image);
    EXPECT_EQ(page->authorText(), "Anonymous");
    EXPECT_EQ(page->commentText(), "Before shaping");
    EXPECT_EQ(uitest::accessibleOf(*named("image-comment-back")).name, "Back");
    scroller->remove();
    pump();

    Comment noUrl = withBytes;
    noUrl.photoModel->body.reset();
    noUrl.commentText.reset();
    auto* unavailable = Gtk::make_managed<ImageCommentView>(ImageCommentViewArguments{noUrl, std::nullopt});
    scroller->add(*unavailable);
    unavailable->show();
    ASSERT_TRUE(await([&] { return unavailable->shown() == ImageCommentView::Shown::unavailable; }));
    EXPECT_NE(shown("image-comment-unavailable"), nullptr);
    EXPECT_EQ(unavailable->commentText(), "");
    viewtest::screenshotIfAsked(*window, "image-comment-unavailable");
}

TEST_F(CommentsSectionUiTest, TheReportSheetTakesAReportOnceAndSaysWhatFailed) {
    const std::string crown = postOf("crown-upper-molar");
    // The sheet opens over a page, as it does in the app.
    auto* page = Gtk::make_managed<Gtk::Label>("Crown on an upper molar");
    scroller->add(*page);
    page->show();
    auto openSheet = [&](const std::string& target) {
        ReportContentSheet::show(*scroller, *container, target, ReportTargetType::case_).ignore();
        pump();
        ASSERT_NE(shown("report-content-sheet"), nullptr);
    };
    openSheet(crown);
    EXPECT_EQ(labelOf("report-title"), "Report this case");
    EXPECT_FALSE(named<Gtk::Button>("report-submit-button")->get_sensitive()) << "until a reason is chosen";
    named<Gtk::RadioButton>("report-reason-spam")->set_active(true);
    pump();
    ASSERT_TRUE(named<Gtk::Button>("report-submit-button")->get_sensitive());
    click("report-submit-button");
    ASSERT_TRUE(await([&] { return named("report-content-sheet") == nullptr; }));
    EXPECT_EQ(snackbar(), ReportContentSheet::kSubmitted);

    openSheet(crown);
    named<Gtk::RadioButton>("report-reason-other")->set_active(true);
    pump();
    click("report-submit-button");
    ASSERT_TRUE(await([&] { return named("report-content-sheet") == nullptr; }));
    ASSERT_TRUE(await([&] { return snackbar() == ReportContentSheet::kAlready; }));

    openSheet("no-such-case");
    named<Gtk::RadioButton>("report-reason-inappropriate")->set_active(true);
    named<Gtk::TextView>("report-details-field")->get_buffer()->set_text("  gone?  ");
    pump();
    click("report-submit-button");
    ASSERT_TRUE(await([&] { return snackbar() == "This content is no longer available."; }));
    EXPECT_NE(shown("report-content-sheet"), nullptr) << "the sheet stays open";
    EXPECT_TRUE(named<Gtk::Button>("report-submit-button")->get_sensitive());
    viewtest::screenshotIfAsked(*window, "report-sheet-refused");
}

}  // namespace

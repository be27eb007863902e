// The add-comment form in a window under Xvfb, on the real repositories
// against the local backend program: "Post Comment" only with text, the
// server's patient-information refusal under the field until the text
// changes, a failed post that ends the posting state with the error line,
// and two quick presses that post once.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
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
#include "app/repositories/postable/postable_repository.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/views/cases/add_comment/add_comment_dialog.h"
#include "app/views/comments/comments_controller.h"
#include "devserver/areas/postable/demo_posts.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/devserver/devserver_session.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

class AddCommentUiTest : public ::testing::Test {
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
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(devserver::demoMemberId("dana-reyes")));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        post = devserver::demoPostId(devserver::demoPost("crown-upper-molar"));
        keep = platform::listen(*container, commentsControllerProvider(post), [](const auto*, const auto&) {});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(480, 320);
        form = Gtk::make_managed<AddCommentForm>(
            *container, AddCommentDialog::Params{.postId = post, .postCreatorId = "", .postKind = PostKind::cases},
            [this](bool posted) { closes.push_back(posted); });
        window->add(*form);
        platform::ProviderScope::attach(*form, *container);
        window->show_all();
        viewtest::settle(loop, 3);
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop);
        keep = {};
        container.reset();
        loop.runUntilIdle();
    }
    bool await(const std::function<bool()>& until) {
        return devserver_session::awaitOn(loop, until, std::chrono::milliseconds(50), [] { uitest::pumpGtk(); });
    }
    void type(const std::string& text) {
        form->field()->get_buffer()->set_text(text);
        viewtest::settle(loop, 2);
    }
    std::string shownText(const char* name) {
        auto found = viewtest::findAll(window.get(), name);
        return found.empty() ? std::string() : dynamic_cast<Gtk::Label*>(found.front())->get_text().raw();
    }
    int storedComments(const std::string& text) {
        Json all = devserver_session::call(port, *session.bearer, "GET", "/comments/by_post/" + post + "?limit=200");
        int n = 0;
        const Json& list = all.is_array() ? all : all.value("comments", Json::array());
        for (const auto& c : list) n += c.value("commentText", "") == text;
        return n;
    }

    platform::TestEventLoop loop;
    devserver_program::Child child;
    int port = 0;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription keep;
    std::unique_ptr<Gtk::Window> window;
    AddCommentForm* form = nullptr;
    std::vector<bool> closes;
    std::string post;
};

TEST_F(AddCommentUiTest, PostCommentWaitsForTextAndTwoPressesPostOnce) {
    EXPECT_TRUE(form->field()->has_focus() || form->field()->is_focus());
    EXPECT_FALSE(form->postButton()->get_sensitive());
    type(" \n\t ");
    EXPECT_FALSE(form->postButton()->get_sensitive()) << "only blanks";
    type("  Nice margins on the prep.  ");
    EXPECT_TRUE(form->postButton()->get_sensitive());
    form->postButton()->clicked();
    form->postButton()->clicked();
    EXPECT_TRUE(form->posting());
    EXPECT_FALSE(form->postButton()->get_sensitive());
    ASSERT_TRUE(await([&] { return !closes.empty(); }));
    EXPECT_EQ(closes, std::vector<bool>{true});
    EXPECT_EQ(storedComments("Nice margins on the prep."), 1) << "trimmed, and posted once";
}

TEST_F(AddCommentUiTest, ARefusalStandsUnderTheFieldUntilTheTextChanges) {
    type("The patient was anxious");
    form->postButton()->clicked();
    ASSERT_TRUE(await([&] { return !form->posting(); }));
    ASSERT_TRUE(form->refusal().has_value());
    EXPECT_EQ(*form->refusal(), "This comment may identify a patient. Remove it to post.");
    EXPECT_EQ(shownText("add-comment-refusal"), *form->refusal());
    EXPECT_TRUE(form->postButton()->get_sensitive());
    EXPECT_FALSE(form->errorLine().has_value());
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(form->field()->get_buffer()->get_text().raw(), "The patient was anxious");
    viewtest::paintFrames(*window, loop, 2);
    viewtest::screenshotIfAsked(*window, "add-comment-refusal");
    type("The patient was anxiou");
    EXPECT_FALSE(form->refusal().has_value()) << "one character changed clears it";
    type("The patient was anxious");
    EXPECT_FALSE(form->refusal().has_value()) << "undoing back does not bring it back";
}

TEST_F(AddCommentUiTest, AFailedPostEndsPostingAndShowsTheErrorLine) {
    httplib::Client c("127.0.0.1", port);
    c.Post("/test/faults", Json{{"method", "POST"}, {"route", "/comments"}, {"status", 500}, {"count", 1}}.dump(),
           "application/json");
    type("Lovely work");
    form->postButton()->clicked();
    ASSERT_TRUE(await([&] { return !form->posting(); }));
    EXPECT_EQ(form->errorLine(), std::optional<std::string>(AddCommentDialog::kFailedText));
    EXPECT_EQ(shownText("add-comment-error"), AddCommentDialog::kFailedText);
    EXPECT_TRUE(form->postButton()->get_sensitive()) << "the member can press again";
    EXPECT_TRUE(closes.empty());
    form->postButton()->clicked();
    ASSERT_TRUE(await([&] { return !closes.empty(); }));
    EXPECT_EQ(closes, std::vector<bool>{true});
}

}  // namespace

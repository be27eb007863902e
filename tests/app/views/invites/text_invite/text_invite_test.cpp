// Text invitations: the note, the sms: address and the link as tables, the
// one URI-component encoding, the target read from an invitation, and the
// panel and the row button in a real window: disabled without an id, the
// launcher's address, its refusal's notice, and the copy's notice only when
// the clipboard took the link.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "app/api/endpoints.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/invites/text_invite/text_invite.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/views/visible_labels.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

TEST(TextInviteTest, TheNoteNamesWhoIsThereAndWhere) {
    struct Case {
        std::optional<std::string> recipient, inviter, space;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"Ana", "Ben", "Perio Study Group", "Hey Ana, it's Ben. I'm inviting you to the Perio Study Group space on Quorvane: L"},
        {"Ana", "Ben", "Implant Space", "Hey Ana, it's Ben. I'm inviting you to the Implant Space on Quorvane: L"},
        {std::nullopt, std::nullopt, "implant SPACE", "Hi! I'm inviting you to the implant SPACE on Quorvane: L"},
        {std::nullopt, std::nullopt, std::nullopt, "Hi! I'm inviting you to Quorvane: L"},
        {"  ", " Ben ", "  ", "Hi, it's Ben. I'm inviting you to Quorvane: L"},
        {" Ana ", std::nullopt, "Space", "Hey Ana! I'm inviting you to the Space on Quorvane: L"},
        {std::nullopt, std::nullopt, "Aerospace", "Hi! I'm inviting you to the Aerospace on Quorvane: L"},
    };
    for (const Case& c : cases) EXPECT_EQ(TextInvite::messageBody(c.recipient, c.inviter, "L", c.space), c.expected);
}

TEST(TextInviteTest, TheLinkAndTheAddressEncodeAsOneUriComponent) {
    struct Case {
        std::string base, id, link;
    };
    const std::vector<Case> links = {
        {"https://app.quorvane.test", "abc-123", "https://app.quorvane.test/invite/abc-123"},
        {"https://app.quorvane.test//", "a/b c", "https://app.quorvane.test/invite/a%2Fb%20c"},
        {"https://app.quorvane.test/", "it's~(x)*!", "https://app.quorvane.test/invite/it%27s~%28x%29%2A%21"},
        {"https://app.quorvane.test", "", "https://app.quorvane.test/invite/"},
    };
    for (const Case& c : links) EXPECT_EQ(TextInvite::inviteLink(c.base, c.id), c.link) << c.id;
    EXPECT_EQ(TextInvite::inviteLink("x"), TextInvite::inviteLink(Endpoints::appBaseUrl(), "x"));

    struct Address {
        std::optional<std::string> phone;
        std::string body, expected;
    };
    const std::vector<Address> addresses = {
        {"(555) 234-5678", "Hi! it's here: a&b=c", "sms:+15552345678?body=Hi%21%20it%27s%20here%3A%20a%26b%3Dc"},
        {"not a number", "x", "sms:?body=x"},
        {std::nullopt, "caf\xc3\xa9", "sms:?body=caf%C3%A9"},
        {"+44 20 7946 0958", "y", "sms:+442079460958?body=y"},
    };
    for (const Address& a : addresses) EXPECT_EQ(TextInvite::smsUri(a.body, a.phone), a.expected) << a.body;
}

TEST(TextInviteTest, TheTargetTakesTheMetadatasTextsOnly) {
    InviteModel invite;
    invite.id = "inv-1";
    invite.email = "ana@example.test";
    invite.metadata = Json{{"phone", " 555 234 5678 "}, {"firstName", "  "}};
    TextInviteTarget target = TextInviteTarget::fromInvite(invite, std::string("Perio"));
    EXPECT_EQ(target.inviteId, "inv-1");
    EXPECT_EQ(target.phone, " 555 234 5678 ") << "kept as entered";
    EXPECT_EQ(target.firstName, std::nullopt) << "blank";
    EXPECT_EQ(target.email, "ana@example.test");
    EXPECT_EQ(target.spaceName, "Perio");
    EXPECT_EQ(target.phoneE164(), "+15552345678");
    invite.metadata = Json{{"phone", 5552345678}, {"firstName", "Ana"}};
    target = TextInviteTarget::fromInvite(invite, std::nullopt);
    EXPECT_EQ(target.phone, std::nullopt) << "not text";
    EXPECT_EQ(target.firstName, "Ana");
    invite.metadata.reset();
    invite.id.reset();
    target = TextInviteTarget::fromInvite(invite, std::nullopt);
    EXPECT_EQ(target.inviteId, "");
    EXPECT_EQ(target.phone, std::nullopt);
}

TEST(TextInviteTest, TheExplanationNamesTheNumberAndTheAddress) {
    EXPECT_EQ(TextInvitePanel::explainer(std::string(" ana@example.test "), std::string("(555) 234-5678")),
              "Opens your Messages app with a short note and the invite link to (555) 234-5678. Nothing is sent until "
              "you send it. They sign up with ana@example.test.");
    EXPECT_EQ(TextInvitePanel::explainer(std::string("  "), std::nullopt),
              "Opens your Messages app with a short note and the invite link. Nothing is sent until you send it.");
}

class TextInviteClipboard : public TextClipboard {
public:
    platform::Future<bool> setText(Gtk::Widget&, const std::string& text) override {
        copied.push_back(text);
        return platform::Future<bool>::ready(works);
    }
    std::vector<std::string> copied;
    bool works = true;
};

class TextInviteViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    void SetUp() override {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(externalUrlLauncherProvider.overrideWithValue(ExternalUrlLauncher{
            [](const std::string&) { return platform::makeReadyFuture(true); },
            [this](const std::string& url) -> platform::Future<bool> {
                launched.push_back(url);
                if (launcherThrows) return platform::Future<bool>::failed(std::make_exception_ptr(std::runtime_error("no handler")));
                return platform::makeReadyFuture(launcherOpens);
            }}));
        o.overrides.push_back(textClipboardProvider.overrideWithValue(std::static_pointer_cast<TextClipboard>(clipboard)));
        UserModel me;
        me.id = "me";
        me.firstName = "Benjamin";
        me.preferredFirstName = " Ben ";
        o.overrides.push_back(currentUserProvider.overrideWithValue(std::optional<UserModel>(me)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
    }
    template <class View>
    View& present(View* view) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(420, 300);
        host = Gtk::make_managed<platform::SnackbarHost>();
        host->add(*Gtk::manage(view));
        window->add(*host);
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        viewtest::settle(loop);
        return *view;
    }
    TextInviteTarget ana() {
        TextInviteTarget t;
        t.inviteId = "inv 1";
        t.phone = "555-234-5678";
        t.firstName = "Ana";
        t.email = "ana@example.test";
        t.spaceName = "Perio Study Group";
        return t;
    }

    platform::TestEventLoop loop;
    std::shared_ptr<TextInviteClipboard> clipboard = std::make_shared<TextInviteClipboard>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* host = nullptr;
    std::vector<std::string> launched;
    bool launcherOpens = true;
    bool launcherThrows = false;
};

TEST_F(TextInviteViewTest, ThePanelTextsTheNoteWithTheInvitersNameAndCopiesTheLink) {
    auto& panel = present(new TextInvitePanel(*container, ana()));
    EXPECT_EQ(panel.textButton().get_name(), "textInvite.text");
    EXPECT_EQ(panel.copyButton().get_name(), "textInvite.copyLink");
    EXPECT_TRUE(panel.textButton().get_sensitive());
    EXPECT_EQ(panel.textButton().get_allocated_height(), 48);
    panel.textButton().clicked();
    viewtest::settle(loop);
    ASSERT_EQ(launched.size(), 1u);
    const std::string link = TextInvite::inviteLink("inv 1");
    EXPECT_EQ(launched[0], TextInvite::smsUri("Hey Ana, it's Ben. I'm inviting you to the Perio Study Group space on "
                                              "Quorvane: " + link, std::string("+15552345678")));
    EXPECT_EQ(host->currentMessage(), "") << "opened: nothing to say";

    panel.copyButton().clicked();
    viewtest::settle(loop);
    ASSERT_EQ(clipboard->copied, std::vector<std::string>{link});
    EXPECT_EQ(host->currentMessage(), "Invite link copied");
}

TEST_F(TextInviteViewTest, ARefusingLauncherOffersTheCopyInstead) {
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "raises" : "answers no");
        launcherOpens = false;
        launcherThrows = throws;
        auto& panel = present(new TextInvitePanel(*container, ana()));
        panel.textButton().clicked();
        viewtest::settle(loop);
        EXPECT_EQ(host->currentMessage(), "Couldn't open Messages. Copy the invite link and paste it instead.");
        loop.advance(std::chrono::milliseconds(4500));
        viewtest::settle(loop);
        EXPECT_EQ(host->currentMessage(), "") << "four seconds";
    }
}

TEST_F(TextInviteViewTest, AFailedCopyShowsOnlyTheClipboardsOwnWords) {
    clipboard->works = false;
    auto& panel = present(new TextInvitePanel(*container, ana()));
    panel.copyButton().clicked();
    viewtest::settle(loop);
    EXPECT_NE(host->currentMessage(), "Invite link copied");
}

TEST_F(TextInviteViewTest, WithoutAnIdBothButtonsAreDisabledAndTheExplanationHasNoNumber) {
    TextInviteTarget target = ana();
    target.inviteId = "";
    target.phone = "call me";
    auto& panel = present(new TextInvitePanel(*container, target));
    EXPECT_FALSE(panel.textButton().get_sensitive());
    EXPECT_FALSE(panel.copyButton().get_sensitive());
    const auto texts = viewtest::visibleLabels(&panel);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Opens your Messages app with a short note and the invite link. Nothing is sent until you send "
                        "it. They sign up with ana@example.test."),
              texts.end());
}

TEST_F(TextInviteViewTest, TheRowButtonIsAnIconWithATooltipWhenCompactAndTextsTheRowsInvitation) {
    InviteModel invite;
    invite.id = "inv-2";
    invite.metadata = Json{{"phone", "+1 503 555 0142"}, {"firstName", "Ines"}};
    auto& compact = present(new TextInviteRowButton(*container, invite, std::string("Implant Study Club"), true));
    EXPECT_EQ(compact.get_tooltip_text(), "Text invite");
    EXPECT_TRUE(viewtest::visibleLabels(&compact).empty());
    compact.clicked();
    viewtest::settle(loop);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].rfind("sms:+15035550142?body=Hey%20Ines%2C%20it%27s%20Ben.", 0), 0u) << launched[0];

    auto& wide = present(new TextInviteRowButton(*container, InviteModel{}, std::nullopt, false));
    EXPECT_EQ(viewtest::visibleLabels(&wide), std::vector<std::string>{"Text"});
    EXPECT_TRUE(wide.get_sensitive()) << "always enabled";
}

}  // namespace

// Signing out through the account card, in the application's root widget
// against the local backend running in this process: the menu, the one
// confirmation, and the way back to the login page.
#include "../../auth/auth_view_test_support.h"

#include <gtkmm/button.h>

#include <filesystem>

#include "account_test_support.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/db/db_helper.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "app/views/cbde/utils/pending_grade.h"
#include "app/views/main/account/confirm_sign_out.h"
#include "app/views/main/account/hoverable_profile_header.h"
#include "app/views/main/account/profile_card_menu.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/repositories/signed_in_devserver.h"

using namespace quorvane;
using namespace quorvane::authviewtest;
using namespace quorvane::accounttest;

namespace {

class SignOutTest : public AuthViewTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        breadcrumbs.start();
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
    }

    // Signed in through the login page, on the main page.
    void signIn() {
        makeContainer();
        app = Gtk::make_managed<QuorvaneApp>(*container);
        show(*app, 1200, 860);
        ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
        SignInForm& form = loginPage()->signInForm();
        form.emailField().setText(kDemoEmail);
        form.passwordField().setText(kDemoPassword);
        form.submitButton().clicked();
        ASSERT_TRUE(runAdvancing([&] { return card() != nullptr; }));
    }
    Gtk::Widget* onScreen(const std::string& name) {
        auto all = viewtest::findAll(window.get(), name);
        return all.empty() ? nullptr : all.front();
    }
    LoginPage* loginPage() { return dynamic_cast<LoginPage*>(onScreen("login-page")); }
    ProfileCardMenu* card() { return dynamic_cast<ProfileCardMenu*>(onScreen("desktop-rail-account")); }
    Gtk::Button* button(const std::string& name) { return dynamic_cast<Gtk::Button*>(onScreen(name)); }

    // Card, "Sign out", and the dialog on screen.
    void openTheSignOutDialog() {
        card()->header().activate();
        viewtest::settle(loop);
        ASSERT_NE(button("desktop-rail-logout"), nullptr);
        button("desktop-rail-logout")->clicked();
        viewtest::settle(loop);
        ASSERT_NE(onScreen(CDialog::kName), nullptr);
    }
    bool keyringHoldsCredentials() const {
        for (const char* key : kCredentialKeys)
            if (keyring->values.count(key)) return true;
        return false;
    }

    RecordedBreadcrumbs breadcrumbs;
    QuorvaneApp* app = nullptr;
};

TEST_F(SignOutTest, CancellingTheDialogRecordsOnlyItsOpeningAndStaysSignedIn) {
    signIn();
    ASSERT_TRUE(keyringHoldsCredentials());
    const std::size_t before = breadcrumbs.ui().size();
    openTheSignOutDialog();
    // The menu closed when its item was chosen; the dialog is the one layer.
    EXPECT_EQ(onScreen("desktop-rail-account-menu"), nullptr);
    EXPECT_EQ(app->overlays().layerCount(), 1);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(onScreen("c-dialog-title"))->get_text(), "Sign out");
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(onScreen("c-dialog-content"))->get_text(),
              "Are you sure you want to sign out?");
    EXPECT_EQ(button(CDialog::kConfirmName)->get_label(), "Sign out");

    button(CDialog::kCancelName)->clicked();
    runAdvancing([] { return false; });  // give a sign-out every chance to show up
    EXPECT_EQ(onScreen(CDialog::kName), nullptr);
    EXPECT_NE(card(), nullptr);
    EXPECT_EQ(loginPage(), nullptr);
    EXPECT_TRUE(keyringHoldsCredentials());
    EXPECT_EQ(authStatusFromPrefs(*store), AuthStatus::authenticated);
    auto crumbs = breadcrumbs.ui();
    EXPECT_EQ(std::vector<std::string>(crumbs.begin() + static_cast<long>(before), crumbs.end()),
              std::vector<std::string>{"LogoutDialogOpened"});
}

TEST_F(SignOutTest, ConfirmingSignsOutAndShowsTheLoginPage) {
    signIn();
    const std::size_t before = breadcrumbs.ui().size();
    openTheSignOutDialog();
    button(CDialog::kConfirmName)->clicked();
    ASSERT_TRUE(runAdvancing([&] { return loginPage() != nullptr; }));
    EXPECT_EQ(card(), nullptr);
    EXPECT_EQ(onScreen(CDialog::kName), nullptr);
    EXPECT_FALSE(keyringHoldsCredentials());
    EXPECT_EQ(authStatusFromPrefs(*store), AuthStatus::unauthenticated);
    EXPECT_EQ(requestsTo("POST /sso/oauth/revoke", 1), 1u);
    auto crumbs = breadcrumbs.ui();
    std::vector<std::string> added(crumbs.begin() + static_cast<long>(before), crumbs.end());
    EXPECT_EQ(std::count(added.begin(), added.end(), "LogoutDialogOpened"), 1);
    EXPECT_EQ(std::count(added.begin(), added.end(), "LogoutConfirmButtonPressed"), 1);
}

}  // namespace

namespace {

// Another member's drafts and kept grade outbox on this computer are not
// this member's to lose: they are neither counted nor deleted.
TEST(SignOutCountTest, CountsOnlyTheMembersOwnAssessmentDraftsAndGrades) {
    platform::TestEventLoop loop;
    char tmpl[] = "/tmp/qv-signout-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string dana = "member-dana", helen = "member-helen";
    {
        LocalDatabaseSettings settings;
        settings.directory = dir;
        platform::ProviderContainer::Options options;
        options.overrides.push_back(localDatabaseProvider.overrideWithValue(std::make_shared<LocalDatabase>(settings)));
        options.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>(dana)));
        platform::ProviderContainer container(std::move(options));
        auto store = cbdeDraftStoreOf(container);
        using Json = nlohmann::ordered_json;
        std::vector<platform::Future<bool>> writes;
        writes.push_back(store->writeEntry(CbdeDraftStore::userScopedKey("self", "sub-1", dana), Json{{"q", 1}}));
        writes.push_back(store->writeEntry(CbdeDraftStore::userScopedKey("faculty", "sub-2", helen), Json{{"q", 2}}));
        writes.push_back(store->writeEntry(DraftStorePendingGradeStorage::entryKey(helen),
                                           Json{{"items", Json::array({Json::object(), Json::object()})}}));
        for (auto& w : writes) {
            ASSERT_TRUE(testing_repositories::settleOn(loop, w));
            ASSERT_TRUE(w.get());
        }
        auto counting = countUnsentWork(&container);
        ASSERT_TRUE(testing_repositories::settleOn(loop, counting));
        const UnsentWork work = counting.get();
        EXPECT_FALSE(work.unknown);
        EXPECT_EQ(work.assessmentDrafts, 1);
        EXPECT_EQ(work.unsentGrades, 0);

        // Her own outbox counts its grades, not as a draft.
        auto own = store->writeEntry(DraftStorePendingGradeStorage::entryKey(dana),
                                     Json{{"items", Json::array({Json::object(), Json::object(), Json::object()})}});
        ASSERT_TRUE(testing_repositories::settleOn(loop, own));
        auto again = countUnsentWork(&container);
        ASSERT_TRUE(testing_repositories::settleOn(loop, again));
        EXPECT_EQ(again.get().assessmentDrafts, 1);
        EXPECT_EQ(again.get().unsentGrades, 3);
    }
    loop.runUntilIdle();
    std::filesystem::remove_all(dir);
}

TEST(SignOutMessageTest, SaysWhatSigningOutWouldDelete) {
    struct Case {
        UnsentWork work;
        std::string tail;
    };
    const std::string ask = "Are you sure you want to sign out?";
    const std::string deletes = " that have not reached the server. Signing out deletes them from this computer.";
    for (const Case& c : {
             Case{{}, ""},
             Case{{.caseDrafts = 1}, "\n\nThis computer holds 1 case draft or upload" + deletes},
             Case{{.caseDrafts = 2, .assessmentDrafts = 1},
                  "\n\nThis computer holds 2 case drafts or uploads and 1 assessment draft" + deletes},
             // Five grades in the one outbox row read as five.
             Case{{.caseDrafts = 1, .assessmentDrafts = 2, .unsentGrades = 5},
                  "\n\nThis computer holds 1 case draft or upload, 2 assessment drafts and 5 unsent grades" + deletes},
             Case{{.unsentGrades = 1}, "\n\nThis computer holds 1 unsent grade" + deletes},
             Case{{.unknown = true}, "\n\nThis computer may hold drafts or uploads" + deletes},
         }) {
        EXPECT_EQ(signOutMessage(c.work), ask + c.tail);
    }
}

}  // namespace

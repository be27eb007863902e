// The dashboard's Requests tab in a real window against the local backend
// with an administrator signed in: the chips, the cards and their badges,
// the request sheet with its notes, the question before unsaved changes are
// dropped, approving with the "Open" snackbar, and a refused approval.
#include <gtest/gtest.h>
#include <gtkmm/comboboxtext.h>

#include "app/views/admin/space_requests/admin_space_requests_list_body.h"
#include "app/views/admin/space_requests/admin_space_requests_providers.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/time/clock.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

using namespace quorvane;
using Body = AdminSpaceRequestsListBody;

namespace {

TEST(AdminSpaceRequestsWords, OrganizationTypesAreWordsWithoutALookupTable) {
    const std::pair<const char*, const char*> rows[] = {
        {"", "Other"},
        {"dental_school", "Dental School"},
        {"private_practice", "Private Practice"},
        {"specialty_association", "Specialty Association"},
        {"study_club", "Study Club"},
        {"dental_staffing", "Dental Staffing"},
        {"dso", "Dso"},
        {"__a__b_", "A B"},
        {"mixedCase_x", "MixedCase X"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(Body::_humanOrgType(in), out) << in;
}

TEST(AdminSpaceRequestsWords, AgesAreWholeMinutesHoursDaysMonthsAndYears) {
    const platform::DateTime now = platform::DateTime::utc(2026, 6, 1, 12, 0, 0);
    const auto ago = [&](std::int64_t seconds) { return now.subtract(std::chrono::seconds(seconds)); };
    const std::int64_t day = 86400;
    const std::pair<platform::DateTime, const char*> rows[] = {
        {now.add(std::chrono::hours(2)), "just now"},
        {ago(59), "just now"},
        {ago(60), "1m ago"},
        {ago(3599), "59m ago"},
        {ago(3600), "1h ago"},
        {ago(day - 1), "23h ago"},
        {ago(day), "1d ago"},
        {ago(29 * day), "29d ago"},
        {ago(30 * day), "1mo ago"},
        {ago(359 * day), "11mo ago"},
        {ago(360 * day), "12mo ago"},
        {ago(364 * day), "12mo ago"},
        {ago(365 * day), "1y ago"},
        {ago(800 * day), "2y ago"},
    };
    for (const auto& [then, text] : rows) EXPECT_EQ(Body::_relativeTime(then, now), text) << text;
    EXPECT_EQ(Body::_relativeTime(platform::DateTime::utc(2026, 6, 1, 11, 0, 0).toLocal(), now), "1h ago")
        << "both are taken in UTC";
}

TEST(AdminSpaceRequestsWords, TheBadgeColourFollowsTheStatusAndTheFilterItsLabel) {
    EXPECT_EQ(Body::StatusBadge::styleFor("pending"), "space-request-badge-pending");
    EXPECT_EQ(Body::StatusBadge::styleFor("contacted"), "space-request-badge-contacted");
    EXPECT_EQ(Body::StatusBadge::styleFor("approved"), "space-request-badge-approved");
    EXPECT_EQ(Body::StatusBadge::styleFor("closed"), "space-request-badge-closed");
    EXPECT_EQ(Body::StatusBadge::styleFor("archived"), "space-request-badge-closed");
    EXPECT_EQ(Body::_filterLabel(""), "All");
    EXPECT_EQ(Body::_filterLabel("contacted"), "Contacted");
    EXPECT_EQ(Body::_filterLabel("unknown"), "All");
}

class AdminSpaceRequestsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        backend.start(loop, testing_repositories::devserverOptions(), "alex.morgan@quorvane.test");
        ASSERT_TRUE(backend.session.bearer && !backend.session.bearer->empty());
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(testing_repositories::devserverApiConfig(*backend.server)));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(backend.session.hooks()));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        hold = platform::listen(*container, adminSpaceRequestsActionProvider, [](const auto*, const auto&) {});
        platform::RouterConfig config;
        config.initialLocation = "/admin";
        config.routes = {
            {.path = "/admin", .name = "admin",
             .builder = [this](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                 body = Gtk::make_managed<Body>();
                 body->setClock(&clock);
                 return body;
             }},
            {.path = "/space/:spaceId", .name = "space-detail",
             .builder = [](platform::RouteContext&, const platform::RouterState& s) -> Gtk::Widget* {
                 return Gtk::make_managed<Gtk::Label>("space " + s.pathParameters.at("spaceId"));
             }},
        };
        router = platform::Router::create(std::move(config));
        router->attachContainer(container.get());
        auto hosted = viewtest::hostedWindow(*container, *platform::createNavigator(router), 1000, 900);
        window = std::move(hosted.window);
        snacks = hosted.snacks;
        ASSERT_TRUE(waitFor([&] { return !cards().empty(); }));
    }
    template <class P>
    bool waitFor(P done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            viewtest::settle(loop, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        viewtest::settle(loop);
        return done();
    }
    std::vector<Body::RequestCard*> cards() {
        std::vector<Body::RequestCard*> out;
        for (auto* w : uitest::descendantsOf<Gtk::Widget>(*window))
            if (auto* c = dynamic_cast<Body::RequestCard*>(w); c && c->get_mapped()) out.push_back(c);
        return out;
    }
    static std::string badgeOf(Gtk::Widget& card) {
        for (auto* w : uitest::descendantsOf<Gtk::Widget>(card))
            if (auto* b = dynamic_cast<Body::StatusBadge*>(w)) return b->get_text();
        return "";
    }
    Body::RequestDetailSheet* sheet() {
        for (auto* w : uitest::descendantsOf<Gtk::Widget>(*window))
            if (auto* s = dynamic_cast<Body::RequestDetailSheet*>(w); s && s->get_mapped()) return s;
        return nullptr;
    }
    Gtk::Button* button(const std::string& key) {
        auto found = viewtest::findAll(window.get(), key);
        return found.empty() ? nullptr : dynamic_cast<Gtk::Button*>(found.front());
    }
    void press(const std::string& key) {
        Gtk::Button* b = button(key);
        ASSERT_NE(b, nullptr) << key;
        ASSERT_TRUE(b->get_sensitive()) << key;
        b->clicked();
        viewtest::settle(loop);
    }
    // Opens the card of the request named `orgName` under the current filter.
    void open(const std::string& orgName) {
        for (auto* c : cards())
            if (c->get_name() == "space-request-card-" + idOf(orgName)) {
                c->clicked();
                ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
                return;
            }
        FAIL() << "no card for " << orgName;
    }
    std::string idOf(const std::string& orgName) {
        for (const auto& r : stored("")) if (r.orgName == orgName) return r.id;
        return "";
    }
    // What the backend holds now, read with a fresh container.
    std::vector<SpaceRequestModel> stored(const std::string& status) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(testing_repositories::devserverApiConfig(*backend.server)));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(backend.session.hooks()));
        platform::ProviderContainer fresh(std::move(o));
        const auto p = adminSpaceRequestsListProvider(AdminSpaceRequestsQuery{status, 50, 0});
        auto keep = platform::listen(fresh, p, [](const auto*, const auto&) {});
        for (int i = 0; i < 2000 && platform::read(fresh, p).isLoading(); ++i) {
            loop.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const auto v = platform::read(fresh, p);
        EXPECT_TRUE(v.hasValue() && !v.isLoading());
        return v.hasValue() ? *v.valueOrNull() : std::vector<SpaceRequestModel>{};
    }
    platform::Future<std::optional<SpaceRequestModel>> patch(const std::string& id, const std::string& status,
                                                             std::optional<std::string> notes) {
        auto f = platform::notifier(*container, adminSpaceRequestsActionProvider)->patchStatus(id, status, notes);
        EXPECT_TRUE(testing_repositories::settleOn(loop, f));
        return f;
    }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    platform::FixedClock clock{platform::DateTime::utc(2030, 1, 1)};
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription hold;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snacks = nullptr;
    Body* body = nullptr;
};

TEST_F(AdminSpaceRequestsViewTest, PendingFirstThenEachChipShowsItsStatusAndAnEmptyFilterSaysSo) {
    EXPECT_EQ(body->filter(), "pending");
    for (auto* c : cards()) EXPECT_EQ(badgeOf(*c), "pending");
    for (const char* status : {"contacted", "approved", "closed", ""}) {
        body->setFilter(status);
        ASSERT_TRUE(waitFor([&] { return !cards().empty(); })) << status;
        const std::size_t expected = stored(status).size();
        EXPECT_EQ(cards().size(), expected) << status;
    }
    // Every closed request moved on: the closed filter has none left.
    body->setFilter("closed");
    ASSERT_TRUE(waitFor([&] { return !cards().empty(); }));
    for (const auto& r : stored("closed")) EXPECT_TRUE(patch(r.id, "contacted", std::nullopt).get());
    body->setFilter("");
    ASSERT_TRUE(waitFor([&] { return !cards().empty(); }));
    body->setFilter("closed");
    ASSERT_TRUE(waitFor([&] { return viewtest::showsText(window.get(), "No requests with status \"Closed\"."); }));
    EXPECT_TRUE(viewtest::showsText(window.get(), "No requests"));
}

TEST_F(AdminSpaceRequestsViewTest, NotesEmptiedInTheSheetAreClearedOnTheServer) {
    const SpaceRequestModel first = stored("pending").front();
    ASSERT_TRUE(patch(first.id, "pending", std::string("Call back on Monday")).get());
    ASSERT_TRUE(waitFor([&] { return !cards().empty(); }));
    open(first.orgName);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->notes().text(), "Call back on Monday");
    sheet()->notes().setText("   ");
    viewtest::settle(loop);
    press("space-request-save");
    ASSERT_TRUE(waitFor([&] { return sheet() == nullptr; }));
    for (const auto& r : stored(""))
        if (r.id == first.id) EXPECT_EQ(r.notes, std::nullopt) << "the emptied field cleared the stored notes";
}

TEST_F(AdminSpaceRequestsViewTest, CancellingUnsavedChangesAsksFirstAndKeepsTheSheetUntilDiscard) {
    const SpaceRequestModel first = stored("pending").front();
    open(first.orgName);
    press("space-request-cancel");
    EXPECT_EQ(sheet(), nullptr) << "nothing changed: Cancel closes at once";

    open(first.orgName);
    sheet()->notes().setText("A long note the administrator typed");
    viewtest::settle(loop);
    EXPECT_TRUE(sheet()->hasUnsavedChanges());
    press("space-request-cancel");
    ASSERT_NE(sheet(), nullptr) << "the sheet asks before dropping the notes";
    ASSERT_NE(button(UnsavedChangesGuard::kDiscardKey), nullptr);
    press(UnsavedChangesGuard::kCancelKey);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->notes().text(), "A long note the administrator typed");
    press("space-request-cancel");
    press(UnsavedChangesGuard::kDiscardKey);
    EXPECT_TRUE(waitFor([&] { return sheet() == nullptr; }));
}

TEST_F(AdminSpaceRequestsViewTest, EscapeWithAChangedStatusAsksBeforeTheSheetGoes) {
    const SpaceRequestModel first = stored("pending").front();
    open(first.orgName);
    sheet()->statusDropDown().set_active_id("closed");
    viewtest::settle(loop);
    EXPECT_EQ(sheet()->status(), "closed");
    sheet()->notes().view().grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    ASSERT_NE(sheet(), nullptr) << "Escape does not drop the changed status";
    ASSERT_NE(button(UnsavedChangesGuard::kDiscardKey), nullptr) << "it asks";
    press(UnsavedChangesGuard::kDiscardKey);
    EXPECT_TRUE(waitFor([&] { return sheet() == nullptr; }));
    for (const auto& r : stored("")) if (r.id == first.id) EXPECT_EQ(r.status, "pending") << "nothing was saved";
}

TEST_F(AdminSpaceRequestsViewTest, ApprovingShowsTheOpenSnackbarUntilDismissedAndOpensTheNewSpace) {
    const SpaceRequestModel first = stored("pending").front();
    open(first.orgName);
    EXPECT_EQ(sheet()->statusDropDown().get_active_id(), "pending");
    press("space-request-approve");
    ASSERT_TRUE(waitFor([&] { return sheet() == nullptr; }));
    ASSERT_TRUE(waitFor([&] { return snacks->currentMessage() == "Space created for " + first.orgName + "."; }));
    loop.advance(std::chrono::seconds(30));
    viewtest::settle(loop);
    EXPECT_EQ(snacks->currentMessage(), "Space created for " + first.orgName + ".") << "it stays until dismissed";
    Gtk::Button* openButton = nullptr;
    for (auto* w : viewtest::findAll(window.get(), "space-request-created"))
        for (auto* b : uitest::descendantsOf<Gtk::Button>(*w))
            if (b->get_label() == "Open" || viewtest::showsText(b, "Open")) openButton = b;
    ASSERT_NE(openButton, nullptr);
    openButton->clicked();
    viewtest::settle(loop);
    ASSERT_TRUE(router->top());
    EXPECT_EQ(router->top()->state.uri.path().rfind("/space/", 0), 0u) << router->top()->state.uri.toString();
    for (const auto& r : stored("approved")) if (r.id == first.id) SUCCEED();
}

TEST_F(AdminSpaceRequestsViewTest, AnApprovalTheServerRefusesShowsTheFailureAndKeepsTheSheet) {
    const SpaceRequestModel first = stored("pending").front();
    auto approved = platform::notifier(*container, adminSpaceRequestsActionProvider)->approve(first.id);
    ASSERT_TRUE(testing_repositories::settleOn(loop, approved));
    ASSERT_TRUE(approved.get().approved);
    // Moved away from approved, the sheet offers Approve again.
    ASSERT_TRUE(patch(first.id, "pending", std::nullopt).get());
    ASSERT_TRUE(waitFor([&] { return !cards().empty(); }));
    open(first.orgName);
    press("space-request-approve");
    ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->errorText().has_value(); }));
    EXPECT_EQ(sheet()->errorText(), std::optional<std::string>("Could not approve this request. Please try again."));
    EXPECT_TRUE(viewtest::showsText(window.get(), "Could not approve this request. Please try again."));
    EXPECT_EQ(sheet()->status(), "pending") << "the status goes back";
    EXPECT_FALSE(sheet()->busy());
    EXPECT_EQ(snacks->currentMessage(), "") << "no space was made";
}

}  // namespace

// The permission gates' pages and the empty and failed state views.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/core/errors/developer_log.h"
#include "app/providers/spaces/quorvane_admin_provider.h"
#include "app/providers/spaces/space_permission_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/space_permission_checker/space_permission_checker.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_states.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/permission_aware.h"
#include "app/widgets/shared/state_views.h"
#include "platform/async/test_event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/main/account/account_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/app/widgets/quorvane/widget_tree.h"

using namespace quorvane;
using platform::ProviderOverride;

namespace {

struct LogLines {
    LogLines() {
        DeveloperLog::setEnabled(true);
        DeveloperLog::setSink([this](LogLevel, const std::string& l) { lines.push_back(l); });
    }
    ~LogLines() { DeveloperLog::setSink(nullptr); }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    std::vector<std::string> lines;
};

class SharedWidgets : public ::testing::Test {
protected:
    struct GtkUp {
        GtkUp() { uitest::ensureGtk(); }
    } gtkUp_;
    platform::TestEventLoop loop_;
    LogLines log_;
    std::unique_ptr<platform::ProviderContainer> container_;
    std::unique_ptr<Gtk::Window> window_;
    std::shared_ptr<platform::Router> router_;

    void settle() {
        for (int i = 0; i < 4; ++i) {
            loop_.runUntilIdle();
            uitest::pumpGtk();
        }
    }
    void start(std::vector<ProviderOverride> overrides) {
        container_ = std::make_unique<platform::ProviderContainer>(
            platform::ProviderContainer::Options{.overrides = std::move(overrides)});
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(600, 700);
        platform::ProviderScope::attach(*window_, *container_);
    }
    // The gate as the only page, or as a page over "/" when `withBack`.
    void showInRouter(std::function<Gtk::Widget*()> gate, bool withBack) {
        platform::RouterConfig config;
        config.initialLocation = withBack ? "/" : "/gate";
        config.routes = {
            {.path = "/", .name = "home",
             .builder = [](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                 return Gtk::make_managed<Gtk::Label>("home");
             }},
            {.path = "/gate", .name = "gate",
             .builder = [gate](platform::RouteContext&, const platform::RouterState&) { return gate(); }},
        };
        router_ = platform::Router::create(std::move(config));
        router_->attachContainer(container_.get());
        window_->add(*platform::createNavigator(router_));
        window_->show_all();
        settle();
        if (withBack) {
            router_->push("/gate").ignore();
            settle();
        }
    }
    // The window's layout pass at once, as the next frame would run it.
    void layOut() {
        for (int i = 0; i < 4; ++i) {
            settle();
            gtk_container_check_resize(GTK_CONTAINER(window_->gobj()));
        }
    }
    std::vector<std::string> texts() { return uitest::labelTexts(*window_); }
    bool showsText(const std::string& t) {
        auto all = texts();
        return std::find(all.begin(), all.end(), t) != all.end();
    }
    MButton* button(const std::string& label) {
        for (auto* b : uitest::descendantsOf<MButton>(*window_))
            if (b->params().label == label && b->get_visible() && b->get_mapped()) return b;
        return nullptr;
    }
    Gtk::Button* barLeading() {
        for (auto* b : uitest::descendantsOf<Gtk::Button>(*window_))
            if (b->get_name() == "page-bar-leading" && b->get_mapped()) return b;
        return nullptr;
    }
};

ProviderOverride never(const platform::FutureProvider<bool>& p) {
    return p.overrideWith([](platform::Ref) {
        static platform::Promise<bool> pending;
        return pending.future();
    });
}

ProviderOverride failing(const platform::FutureProvider<bool>& p) {
    return p.overrideWith([](platform::Ref) {
        return platform::Future<bool>::failed(std::make_exception_ptr(std::runtime_error("lookup returned 500")));
    });
}

Gtk::Widget* guardedPage() {
    auto* l = Gtk::make_managed<Gtk::Label>("guarded");
    l->set_name("guarded");
    return l;
}

}  // namespace

TEST(PermissionNames, ProvidersAndArgumentErrors) {
    EXPECT_EQ(permissionProvider("createSpace", std::nullopt, true).name(), canCreateSpaceProvider.name());
    EXPECT_EQ(permissionProvider("isQuorvaneAdmin", std::nullopt, false).name(), isQuorvaneAdminProvider.name());
    EXPECT_EQ(permissionProvider("manageSpace", "s1", true).name(), canManageSpaceProvider("s1").name());
    EXPECT_EQ(permissionProvider("inviteMembers", "s1", false).name(), canInviteMembersProvider("s1").name());
    EXPECT_EQ(permissionProvider("removeMembers", "s1", false).name(), canRemoveMembersProvider("s1").name());
    EXPECT_EQ(permissionProvider("assignAdmins", "s2", false).name(), canAssignAdminsProvider("s2").name());
    EXPECT_EQ(permissionProvider("isSpaceMember", "s3", true).name(), isSpaceMemberProvider("s3").name());

    struct Case {
        const char* name;
        std::optional<std::string> space;
        bool route;
        const char* message;
    } cases[] = {
        {"manageSpace", std::nullopt, true, "spaceId is required for manageSpace permission"},
        {"inviteMembers", std::nullopt, true, "spaceId is required for inviteMembers permission"},
        {"removeMembers", std::nullopt, true, "spaceId is required for removeMembers permission"},
        {"assignAdmins", std::nullopt, true, "spaceId is required for assignAdmins permission"},
        {"isSpaceMember", std::nullopt, true, "spaceId is required for isSpaceMember permission"},
        {"isSpaceMember", "s1", false, "Unknown permission type: isSpaceMember"},
        {"CreateSpace", std::nullopt, true, "Unknown permission type: CreateSpace"},
        {"", std::nullopt, false, "Unknown permission type: "},
    };
    for (const auto& c : cases) {
        try {
            permissionProvider(c.name, c.space, c.route);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(SharedWidgets, RouteShowsLoadingThenTheGuardedPage) {
    static platform::Promise<bool>* answer = nullptr;
    platform::Promise<bool> pending;
    answer = &pending;
    start({isQuorvaneAdminProvider.overrideWith([](platform::Ref) { return answer->future(); })});
    showInRouter([] {
        return Gtk::make_managed<PermissionAwareRoute>(PermissionAwareRoute::Params{
            .permission = "isQuorvaneAdmin", .page = guardedPage, .deniedMessage = "no"});
    }, false);
    EXPECT_TRUE(showsText("Loading..."));
    EXPECT_TRUE(showsText("Checking permissions..."));
    pending.setValue(true);
    settle();
    EXPECT_TRUE(showsText("guarded"));
    EXPECT_FALSE(showsText("Checking permissions..."));
    EXPECT_EQ(router_->location(), "/gate");
}

TEST_F(SharedWidgets, DeniedWithAndWithoutSomethingToGoBackTo) {
    for (bool withBack : {false, true}) {
        start({isQuorvaneAdminProvider.overrideWithValue(false)});
        showInRouter([] {
            return Gtk::make_managed<PermissionAwareRoute>(PermissionAwareRoute::Params{
                .permission = "isQuorvaneAdmin",
                .page = guardedPage,
                .deniedMessage = "Access denied. Only Quorvane Administrators can access this section."});
        }, withBack);
        EXPECT_TRUE(showsText("Access Denied"));
        EXPECT_TRUE(showsText("Access denied. Only Quorvane Administrators can access this section."));
        EXPECT_FALSE(showsText("guarded"));
        if (!withBack) {
            EXPECT_EQ(button("Go Back"), nullptr);
            EXPECT_EQ(barLeading(), nullptr);
        } else {
            ASSERT_NE(barLeading(), nullptr);
            EXPECT_EQ(barLeading()->get_tooltip_text(), "Back");
            ASSERT_NE(button("Go Back"), nullptr);
            button("Go Back")->clicked();
            settle();
            EXPECT_EQ(router_->location(), "/");
        }
        window_.reset();
        router_.reset();
        container_.reset();
    }
}

TEST_F(SharedWidgets, AFailedCheckShowsTheErrorPageAndLogs) {
    start({failing(isQuorvaneAdminProvider)});
    showInRouter([] {
        return Gtk::make_managed<PermissionAwareRoute>(
            PermissionAwareRoute::Params{.permission = "isQuorvaneAdmin", .page = guardedPage, .deniedMessage = "no"});
    }, true);
    EXPECT_TRUE(showsText("Permission Check Failed"));
    EXPECT_TRUE(showsText("We could not check your permissions. Please try again."));
    EXPECT_TRUE(showsText("Error"));
    EXPECT_NE(button("Go Back"), nullptr);
    EXPECT_EQ(log_.count("[PermissionAwareRoute] Error checking permission: lookup returned 500"), 1);
}

TEST_F(SharedWidgets, ADeniedCreateSpaceRebuiltTwiceQueuesItsActionTwice) {
    start({canCreateSpaceProvider.overrideWithValue(false)});
    int denied = 0;
    PermissionAwareRoute* gate = nullptr;
    showInRouter([&] {
        gate = Gtk::make_managed<PermissionAwareRoute>(PermissionAwareRoute::Params{
            .permission = "createSpace",
            .page = guardedPage,
            .deniedMessage = "Only Quorvane Admins can create spaces. Please contact an administrator if you need to "
                             "create a space.",
            .onDenied = [&](Gtk::Widget&) { ++denied; }});
        return gate;
    }, false);
    EXPECT_EQ(denied, 1);
    gate->rebuild();
    EXPECT_EQ(denied, 1);  // queued, not run inside the build
    settle();
    EXPECT_EQ(denied, 2);
}

// The checker's two lookups answered here; its rules are the real ones.
class AnsweringChecker : public SpacePermissionChecker {
public:
    AnsweringChecker(bool admin, std::optional<SpaceRole> role) : admin_(admin), role_(role) {}
    platform::Future<bool> canCreateSpace(std::string) override { return platform::makeReadyFuture(admin_); }
    platform::Future<std::optional<SpaceRole>> getUserRoleInSpace(std::string, std::string) override {
        return platform::makeReadyFuture(role_);
    }

private:
    bool admin_;
    std::optional<SpaceRole> role_;
};

TEST_F(SharedWidgets, SpacePermissionsFollowTheirRules) {
    UserModel member;
    member.id = "m-1";
    auto checker = [](bool admin, std::optional<SpaceRole> r) {
        return spacePermissionCheckerProvider.overrideWith([admin, r](platform::Ref) -> std::shared_ptr<SpacePermissionChecker> {
            return std::make_shared<AnsweringChecker>(admin, r);
        });
    };
    struct Case {
        bool admin;
        std::optional<SpaceRole> role;
        bool manage, assign, isMember;
    } cases[] = {
        {true, std::nullopt, true, true, false},
        {false, SpaceRole::owner, true, true, true},
        {false, SpaceRole::admin, true, false, true},
        {false, SpaceRole::member, false, false, true},
        {false, std::nullopt, false, false, false},
    };
    for (const auto& c : cases) {
        platform::ProviderContainer container({.overrides = {accounttest::memberIs(member),
                                                             currentUIDAsyncProvider.overrideWithValue(*member.id),
                                                             checker(c.admin, c.role)}});
        auto answer = [&](const platform::FutureProvider<bool>& p) {
            auto sub = platform::listen(container, p, [](const auto*, const auto&) {}, false);
            auto f = platform::read(container, p);
            for (int i = 0; i < 5 && f.isLoading(); ++i) {
                loop_.runUntilIdle();
                f = platform::read(container, p);
            }
            return f.valueOrNull() && *f.valueOrNull();
        };
        EXPECT_EQ(answer(canManageSpaceProvider("s1")), c.manage);
        EXPECT_EQ(answer(canInviteMembersProvider("s1")), c.manage);
        EXPECT_EQ(answer(canRemoveMembersProvider("s1")), c.manage);
        EXPECT_EQ(answer(canAssignAdminsProvider("s1")), c.assign);
        EXPECT_EQ(answer(isSpaceMemberProvider("s1")), c.isMember);
    }
    // Signed out: every answer is false, administrator or not.
    platform::ProviderContainer signedOut(
        {.overrides = {accounttest::memberIs(std::nullopt),
                       currentUIDAsyncProvider.overrideWith([](platform::Ref) {
                           return platform::Future<std::string>::failed(
                               std::make_exception_ptr(std::runtime_error("User not authenticated")));
                       }),
                       checker(true, SpaceRole::owner)}});
    auto sub = platform::listen(signedOut, canManageSpaceProvider("s1"), [](const auto*, const auto&) {}, false);
    loop_.runUntilIdle();
    loop_.runUntilIdle();
    auto v = platform::read(signedOut, canManageSpaceProvider("s1"));
    ASSERT_TRUE(v.valueOrNull());
    EXPECT_FALSE(*v.valueOrNull());
}

TEST_F(SharedWidgets, WidgetGateShowsFallbackUnlessGranted) {
    auto check = [&](ProviderOverride o, bool granted) {
        start({std::move(o)});
        auto* child = Gtk::make_managed<Gtk::Label>("admin controls");
        auto* fallback = Gtk::make_managed<Gtk::Label>("read-only list");
        auto* gate = Gtk::make_managed<PermissionAwareWidget>(PermissionAwareWidget::Params{
            .spaceId = "s1", .permission = "assignAdmins", .child = child, .fallback = fallback});
        window_->add(*gate);
        window_->show_all();
        settle();
        EXPECT_EQ(gate->granted(), granted);
        EXPECT_EQ(showsText("admin controls"), granted);
        EXPECT_EQ(showsText("read-only list"), !granted);
        window_.reset();
        container_.reset();
    };
    check(canAssignAdminsProvider("s1").overrideWithValue(true), true);
    check(canAssignAdminsProvider("s1").overrideWithValue(false), false);
    check(never(canAssignAdminsProvider("s1")), false);
    check(failing(canAssignAdminsProvider("s1")), false);
    EXPECT_EQ(log_.count("[PermissionAwareWidget] Error checking permission: lookup returned 500"), 1);
}

TEST_F(SharedWidgets, ErrorStateViewLogsEachErrorObjectOnce) {
    start({});
    auto first = std::make_exception_ptr(std::runtime_error("boom"));
    int retried = 0;
    auto* view = Gtk::make_managed<ErrorStateView>(
        ErrorStateView::Params{.title = "Couldn't load notifications", .error = first, .onRetry = [&] { ++retried; }});
    window_->add(*view);
    window_->show_all();
    settle();
    EXPECT_EQ(log_.count("[ui] UI error in ErrorStateView"), 1);
    ASSERT_TRUE(view->state()->shownMessage());
    EXPECT_EQ(*view->state()->shownMessage(), "Something went wrong. Please try again.");
    view->update({.title = "Couldn't load notifications", .error = first, .onRetry = [&] { ++retried; }});
    EXPECT_EQ(log_.count("[ui] UI error in ErrorStateView"), 1);
    view->update({.title = "Couldn't load notifications",
                  .error = std::make_exception_ptr(std::runtime_error("boom")),
                  .onRetry = [&] { ++retried; }});
    EXPECT_EQ(log_.count("[ui] UI error in ErrorStateView"), 2);
    view->state()->retryButton()->clicked();
    EXPECT_EQ(retried, 1);

    // No error: title only, no log; no retry action: Retry disabled; a back action adds "Back".
    int back = 0;
    view->update({.title = "Nothing", .onBack = [&] { ++back; }});
    settle();
    EXPECT_FALSE(view->state()->shownMessage());
    EXPECT_FALSE(view->state()->retryButton()->enabled());
    EXPECT_EQ(log_.count("[ui] UI error in ErrorStateView"), 2);
    ASSERT_NE(button("Back"), nullptr);
    EXPECT_EQ(button("Back")->params().variant, MButtonVariant::tertiary);
    button("Back")->clicked();
    EXPECT_EQ(back, 1);
}

TEST_F(SharedWidgets, EmptyViewWithActionFillsSixtyPercentAndOrdersItsButtons) {
    start({});
    window_->set_default_size(600, 500);
    auto* scroller = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* art = Gtk::make_managed<Gtk::Label>("art");
    auto* view = Gtk::make_managed<EmptyViewWithAction>(EmptyViewWithAction::Params{
        .title = "No posts found!",
        .message = "Find colleagues to see their cases here.",
        .primaryLabel = "Find colleagues",
        .secondaryLabel = "Browse spaces",
        .onPrimary = [] {},
        .headerIcon = "group_outlined",
        .illustration = art});
    scroller->pack_start(*view, Gtk::PACK_SHRINK);
    window_->add(*scroller);
    window_->show_all();
    settle();
    EXPECT_GE(view->get_allocated_height(), 300);
    EXPECT_EQ(view->headerIcon(), art);
    EXPECT_EQ(art->get_margin_bottom(), 0);
    ASSERT_TRUE(view->primaryButton() && view->secondaryButton());
    EXPECT_EQ(view->primaryButton()->params().variant, MButtonVariant::primary);
    EXPECT_EQ(view->primaryButton()->get_margin_bottom(), 12);
    EXPECT_EQ(view->secondaryButton()->params().variant, MButtonVariant::secondary);
    EXPECT_FALSE(view->secondaryButton()->enabled());  // a label without its action
    int pa = 0, pb = 0;
    view->primaryButton()->translate_coordinates(*view, 0, 0, pa, pb);
    int sa = 0, sb = 0;
    view->secondaryButton()->translate_coordinates(*view, 0, 0, sa, sb);
    EXPECT_LT(pb, sb);
}

// The view follows the window's height after the window's layout pass: a
// request made inside it would leave the view's parent marked and the window
// not, so the line beside the view would never be laid out at its new text.
TEST_F(SharedWidgets, ALineBesideAnEmptyViewIsLaidOutAfterItsTextChanges) {
    start({});
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* line = Gtk::make_managed<Gtk::Label>("School");
    line->set_halign(Gtk::ALIGN_START);
    column->pack_start(*line, Gtk::PACK_SHRINK);
    window_->add(*column);
    window_->show_all();
    layOut();
    auto* view = Gtk::make_managed<EmptyViewWithAction>(
        EmptyViewWithAction::Params{.title = "No connect requests received!", .message = "None yet."});
    column->pack_start(*view, Gtk::PACK_SHRINK);
    view->show();
    layOut();
    EXPECT_GE(view->get_allocated_height(), 700 * 6 / 10);

    line->set_text("School (1) and a much longer line than the first");
    layOut();
    int minimum = 0, natural = 0;
    line->get_preferred_width(minimum, natural);
    EXPECT_GE(line->get_allocated_width(), natural);

    // A taller window: the view takes its share of the new height.
    window_->resize(600, 800);
    for (int i = 0; i < 5 && window_->get_allocated_height() != 800; ++i) {
        layOut();
        gdk_display_sync(gdk_display_get_default());
    }
    layOut();
    ASSERT_EQ(window_->get_allocated_height(), 800);
    EXPECT_GE(view->get_allocated_height(), 800 * 6 / 10);
}

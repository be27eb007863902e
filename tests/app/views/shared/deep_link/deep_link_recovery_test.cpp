// The recovery screen a linked page shows when it cannot serve its link, in
// a real window over a real router: "Go back" returns to the page behind it
// or, with nothing behind, to "/"; the image-comment entry without its
// arguments offers the case.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include "app/views/shared/deep_link/deep_link_recovery_screen.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/overlay_host.h"
#include "app/config/theme/theme_style.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane {
namespace {

namespace vt = viewtest;
using namespace platform;

class DeepLinkRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        vt::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
        auto label = [](const char* text) {
            return [text](RouteContext&, const RouterState& s) -> Gtk::Widget* {
                return Gtk::make_managed<Gtk::Label>(text + s.pathParameter("caseId").value_or(""));
            };
        };
        RouterConfig cfg;
        cfg.routes = {
            GoRoute{.path = "/", .name = "main", .builder = label("home"),
                    .routes = {GoRoute{.path = "case/:caseId", .builder = label("case ")}}},
            // A link served on a page of its own, with nothing below it.
            GoRoute{.path = "/linked/:caseId", .builder = [](RouteContext&, const RouterState& s) -> Gtk::Widget* {
                        return ImageCommentRouteEntry::build(s.pathParameter("caseId").value_or(""), std::any());
                    }},
        };
        router = Router::create(cfg);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(480, 640);
        auto* host = Gtk::make_managed<OverlayHost>();
        host->add(*createNavigator(router));
        window->add(*host);
        window->show_all();
        vt::settle(loop);
    }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
    }
    DeepLinkRecoveryScreen* screen() {
        auto all = vt::findAll(window.get(), DeepLinkRecoveryScreen::kName);
        return all.empty() ? nullptr : dynamic_cast<DeepLinkRecoveryScreen*>(all.front());
    }

    TestEventLoop loop;
    std::shared_ptr<Router> router;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(DeepLinkRecoveryTest, TheImageCommentLinkWithoutItsCommentOffersTheCase) {
    router->go("/linked/c7");
    vt::settle(loop);
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(screen()->bar()->title().get_text(), "Comment image unavailable");
    EXPECT_EQ(screen()->message().get_text(), "Open the case to see this comment and its image.");
    EXPECT_EQ(screen()->actionButton().get_label(), "Open case");
    EXPECT_EQ(screen()->backButton().get_label(), "Go back");
    vt::screenshotIfAsked(*window, "deep_link_recovery");
    screen()->actionButton().clicked();
    vt::settle(loop);
    EXPECT_EQ(router->location(), "/case/c7");
}

TEST_F(DeepLinkRecoveryTest, GoBackWithNothingBehindGoesHome) {
    router->go("/linked/c7");
    vt::settle(loop);
    ASSERT_NE(screen(), nullptr);
    ASSERT_FALSE(router->canPop());
    screen()->backButton().clicked();
    vt::settle(loop);
    EXPECT_EQ(router->location(), "/");
}

TEST_F(DeepLinkRecoveryTest, GoBackReturnsToThePageBehind) {
    router->go("/case/c1");
    vt::settle(loop);
    router->push("/linked/c7").ignore();
    vt::settle(loop);
    ASSERT_NE(screen(), nullptr);
    screen()->backButton().clicked();
    vt::settle(loop);
    EXPECT_EQ(router->location(), "/case/c1");
}

TEST(ImageCommentRouteEntryTest, HandedOverArgumentsLeaveTheViewToTheRoute) {
    EXPECT_EQ(ImageCommentRouteEntry::build("c1", std::any(42)), nullptr);
}

}  // namespace
}  // namespace quorvane

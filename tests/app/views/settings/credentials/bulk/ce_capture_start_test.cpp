// A capture from its start on a routed page over a fake vault: the cap,
// the declined question, leaving without saving, and a save from the home
// page that opens the credentials page with the year's progress.
#include "app/views/settings/credentials/bulk/ce_capture_start.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/views/settings/credentials/bulk/ce_bulk_review_page.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/settings/credentials/bulk/ce_fake_vault.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

using cetest::FakeVault;
using cetest::fileNamed;
using cetest::kToday;

class CeCaptureStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        container = std::make_unique<platform::ProviderContainer>();
        platform::RouterConfig cfg;
        cfg.routes = {
            platform::GoRoute{.path = "/", .builder = [this](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                                  home = Gtk::make_managed<Gtk::Label>("home");
                                  return home;
                              }},
            platform::GoRoute{.path = "/settings/credentials", .name = "settings-credentials",
                              .builder = [](platform::RouteContext&, const platform::RouterState&) -> Gtk::Widget* {
                                  return Gtk::make_managed<Gtk::Label>("credentials");
                              }}};
        router = platform::Router::create(cfg);
        router->attachContainer(container.get());
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 700);
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        auto* overlays = Gtk::make_managed<platform::OverlayHost>();
        overlays->add(*platform::createNavigator(router));
        snackbars->add(*overlays);
        window->add(*snackbars);
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        router.reset();
        container.reset();
        loop.runUntilIdle();
    }
    CeCaptureOptions options(std::vector<CeCaptureFile> files) {
        CeCaptureOptions o;
        o.source = "home";
        o.files = std::move(files);
        o.vault = fake.vault();
        o.track = [this](const std::string& name, const nlohmann::ordered_json& p) { events.push_back({name, p}); };
        o.attest = [this](std::size_t n) {
            asked.push_back(n);
            return platform::makeReadyFuture(answer);
        };
        o.today = [] { return kToday; };
        o.yearLedger = [](int) {
            CeLedger l;
            l.summary.countedHours = 12.5;
            l.summary.requiredHours = 25;
            return platform::makeReadyFuture(l);
        };
        return o;
    }
    CeBulkReviewPage* review() { return find(*window); }
    CeBulkReviewPage* find(Gtk::Widget& w) {
        if (auto* p = dynamic_cast<CeBulkReviewPage*>(&w); p && p->get_mapped()) return p;
        if (auto* c = dynamic_cast<Gtk::Container*>(&w))
            for (Gtk::Widget* child : c->get_children())
                if (auto* p = find(*child)) return p;
        return nullptr;
    }
    std::string onTop() { return router->top() ? router->top()->state.uri.path() : std::string(); }

    platform::TestEventLoop loop;
    FakeVault fake;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<platform::Router> router;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    Gtk::Label* home = nullptr;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> events;
    std::vector<std::size_t> asked;
    bool answer = true;
};

TEST_F(CeCaptureStartTest, ADeclinedQuestionUploadsNothing) {
    answer = false;
    auto capture = startCeCapture(*home, options({fileNamed("a.pdf"), fileNamed("b.pdf")}));
    viewtest::settle(loop);
    ASSERT_TRUE(capture.isReady());
    EXPECT_FALSE(capture.get().has_value());
    EXPECT_EQ(asked, (std::vector<std::size_t>{2}));
    EXPECT_TRUE(fake.uploads.empty());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "certificate_add_started");
    EXPECT_EQ(events[0].second["source"], "home");
}

TEST_F(CeCaptureStartTest, ACancelledPickerEndsWithTheStartRecordedOnly) {
    auto o = options({});
    o.files.reset();
    o.pick = [](VaultUploadSource) { return platform::makeReadyFuture(std::vector<CeCaptureFile>{}); };
    auto capture = startCeCapture(*home, std::move(o));
    viewtest::settle(loop);
    ASSERT_TRUE(capture.isReady());
    EXPECT_FALSE(capture.get().has_value());
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(events.size(), 1u);
    auto failing = options({});
    failing.files.reset();
    failing.pick = [](VaultUploadSource) {
        return platform::makeFailedFuture<std::vector<CeCaptureFile>>(std::runtime_error("no portal"));
    };
    auto failed = startCeCapture(*home, std::move(failing));
    viewtest::settle(loop);
    ASSERT_TRUE(failed.isReady());
    EXPECT_EQ(snackbars->currentMessage(), "Could not open those files.");
}

TEST_F(CeCaptureStartTest, AHundredAtMostAndLeavingWithoutSavingSaysNothing) {
    std::vector<CeCaptureFile> files;
    for (int i = 0; i < 120; ++i) files.push_back(fileNamed("f" + std::to_string(i) + ".pdf"));
    auto capture = startCeCapture(*home, options(std::move(files)));
    viewtest::settle(loop);
    CeBulkReviewPage* page = review();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(snackbars->currentMessage(), "Up to 100 certificates at a time. Added the first 100.");
    EXPECT_FALSE(capture.isReady());
    snackbars->clearSnackbars();
    router->pop();
    ASSERT_TRUE(loop.runUntil([&] { return capture.isReady(); }));
    EXPECT_FALSE(capture.get().has_value());
    viewtest::settle(loop);
    EXPECT_EQ(snackbars->currentMessage(), "");
    EXPECT_EQ(fake.removed.size(), 100u) << "the unsaved drafts go with the page";
}

TEST_F(CeCaptureStartTest, SavingFromHomeOpensTheCredentialsPageWithTheYearsProgress) {
    auto capture = startCeCapture(*home, options({fileNamed("a.pdf"), fileNamed("b.pdf"), fileNamed("c.pdf")}));
    viewtest::settle(loop);
    CeBulkReviewPage* page = review();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->saveButton().get_label(), "Save 3");
    page->saveButton().clicked();
    ASSERT_TRUE(loop.runUntil([&] { return capture.isReady(); }));
    ASSERT_TRUE(capture.get().has_value());
    viewtest::settle(loop);
    EXPECT_EQ(onTop(), "/settings/credentials");
    EXPECT_EQ(snackbars->currentMessage(), "Added 3. 12.5 of 25 hours for 2026.");
    EXPECT_EQ(fake.confirms.size(), 3u);
}

}  // namespace
}  // namespace quorvane

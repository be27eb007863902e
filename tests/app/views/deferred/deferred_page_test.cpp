#include "../view_test_support.h"

#include <gtkmm/button.h>
#include <gtkmm/stack.h>

#include "app/views/deferred/deferred_page.h"
#include "app/widgets/shared/placeholder_page.h"
#include "platform/state/providers.h"

using namespace quorvane;
using namespace quorvane::viewtest;
using namespace platform;

class DeferredPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startGtk(); }
    void TearDown() override {
        window.reset();
        settle(loop, 2);
    }
    // A container whose code units load through `loader`.
    std::unique_ptr<ProviderContainer> containerLoadingThrough(CodeUnits::Loader& loader) {
        ProviderContainer::Options options;
        options.overrides.push_back(codeUnitsProvider.overrideWithValue(
            std::make_shared<CodeUnits>([&loader](const std::string& name) { return loader(name); })));
        return std::make_unique<ProviderContainer>(std::move(options));
    }
    Gtk::Widget* show(Gtk::Widget* page) {
        window = std::make_unique<Gtk::Window>();
        window->add(*page);
        window->show_all();
        settle(loop);
        return page;
    }
    TestEventLoop loop;
    std::unique_ptr<Gtk::Window> window;
    CodeUnits::Loader loader;
    std::unique_ptr<ProviderContainer> container = containerLoadingThrough(loader);
};

TEST_F(DeferredPageTest, ShowsLoadingThenTheRealPageWithItsArguments) {
    Promise<void> unit;
    loader = [&](const std::string& name) {
        EXPECT_EQ(name, "case_detail");
        return unit.future();
    };
    auto units = codeUnitsOf(container.get());
    Gtk::Widget* page = show(DeferredCaseDetailPage{"c7", true, false}.build(units));
    EXPECT_EQ(findAll(page, "deferred-loading").size(), 1u);
    EXPECT_TRUE(visibleTitles(page).empty());
    unit.setValue();
    settle(loop);
    EXPECT_TRUE(findAll(page, "deferred-loading").empty());
    EXPECT_EQ(visibleTitles(page), std::vector<std::string>{"CaseDetailPage"});
    EXPECT_TRUE(units->loaded("case_detail"));
    // A unit once loaded completes at once for the next wrapper.
    int loads = 0;
    loader = [&](const std::string&) {
        ++loads;
        return makeReadyFuture();
    };
    Gtk::Widget* second = show(DeferredCaseDetailPage{"c8", false, false}.build(codeUnitsOf(container.get())));
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(visibleTitles(second), std::vector<std::string>{"CaseDetailPage"});
}

TEST_F(DeferredPageTest, AFailedLoadOffersTryAgain) {
    int attempts = 0;
    Gtk::Widget* page = show(deferredPage(
        [&]() -> Future<void> {
            if (++attempts == 1) return Future<void>::failed(std::make_exception_ptr(std::runtime_error("gone")));
            return makeReadyFuture();
        },
        [] { return placeholderPage("RealPage"); }));
    auto errors = findAll(page, "deferred-error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(errors[0])->get_text(), "This page could not be loaded.");
    auto retry = findAll(page, "deferred-retry");
    ASSERT_EQ(retry.size(), 1u);
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(retry[0])->get_label(), "Try again");
    dynamic_cast<Gtk::Button*>(retry[0])->clicked();
    settle(loop);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(visibleTitles(page), std::vector<std::string>{"RealPage"});
}

TEST_F(DeferredPageTest, EachContainerKeepsItsOwnLoadedUnits) {
    int loads = 0;
    CodeUnits::Loader counting = [&](const std::string&) {
        ++loads;
        return makeReadyFuture();
    };
    auto first = containerLoadingThrough(counting);
    auto second = containerLoadingThrough(counting);
    show(DeferredMyProgressPage{}.build(codeUnitsOf(first.get())));
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(codeUnitsOf(first.get())->loaded("my_progress"));
    EXPECT_FALSE(codeUnitsOf(second.get())->loaded("my_progress"));
    // The second container loads the unit again.
    Gtk::Widget* page = show(DeferredMyProgressPage{}.build(codeUnitsOf(second.get())));
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(visibleTitles(page), std::vector<std::string>{"MyProgressPage"});
    // Without a container a page loads with fresh units of its own.
    Gtk::Widget* bare = show(DeferredMyProgressPage{}.build(codeUnitsOf(nullptr)));
    EXPECT_EQ(visibleTitles(bare), std::vector<std::string>{"MyProgressPage"});
}

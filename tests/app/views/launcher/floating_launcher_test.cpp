// The floating launcher in a window: where it sits, what hides it, the
// shortcut, the opening of its panel and what a choice runs.
#include "launcher_test_support.h"

#include <gtkmm/label.h>
#include <nlohmann/json.hpp>

#include "app/views/launcher/launcher_panel.h"
#include "platform/ui/dialogs.h"

using namespace quorvane;
using namespace quorvane::launchertest;

namespace {

constexpr auto kShortcut = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK);

}  // namespace

TEST_F(LauncherTest, OnTheFeedOfAWideWindowItSitsAtTheBottomRight) {
    mount("/?tab=feed", 1200, 800);
    ASSERT_TRUE(pillShown());
    auto [right, bottom] = pillInsets();
    EXPECT_EQ(right, 24);
    EXPECT_EQ(bottom, 28);
    EXPECT_EQ(launcher->pill().circleDiameter(), 48);
    shot("launcher_pill_1200_light");
}

TEST_F(LauncherTest, PillInTheDarkTheme) {
    mount("/?tab=feed", 1200, 800, true);
    ASSERT_TRUE(pillShown());
    shot("launcher_pill_1200_dark");
}

TEST_F(LauncherTest, PlacementByLocationAndWidth) {
    mount("/?tab=feed", 500, 800);
    // The phone layout's main page has its own bar.
    EXPECT_FALSE(pillShown());
    LauncherMedia narrow{500, 800};
    EXPECT_EQ(FloatingLauncher::reservedBottomExtent(narrow, "/"), 92);
    EXPECT_EQ(FloatingLauncher::reservedBottomExtent(narrow, "/", true), 0);
    go("/roadmap");
    ASSERT_TRUE(pillShown());
    EXPECT_EQ(pillInsets(), std::make_pair(16, 108));
    EXPECT_EQ(FloatingLauncher::reservedBottomExtent(narrow, "/roadmap", true), 64);
    go("/jobs/123");
    EXPECT_EQ(pillInsets().second, 28 + 72);
    go("/chat/abc");
    EXPECT_EQ(pillInsets().second, 28 + 92);
    go("/create-case");
    EXPECT_FALSE(pillShown());
    resize(1200, 800);
    go("/roadmap");
    EXPECT_EQ(pillInsets(), std::make_pair(24, 28));
    LauncherMedia wide{1200, 800};
    EXPECT_EQ(FloatingLauncher::reservedBottomExtent(wide, "/chat/abc/details"), 28 + 48);
    EXPECT_EQ(FloatingLauncher::bottomNavigationBarExtent(wide, "/roadmap"), 0);
    EXPECT_EQ(FloatingLauncher::reservedBottomExtent(LauncherMedia{500, 800, 30}, "/"), 110);
}

TEST_F(LauncherTest, DialogsHideItAndAReleasedLayerStopsHiding) {
    mount("/?tab=feed");
    ASSERT_TRUE(pillShown());
    auto result = platform::showConfirmationDialog(*window->get_child(), {"Leave?", "Really", "Leave", "Stay"});
    settleAll();
    EXPECT_FALSE(pillShown());
    key(GDK_KEY_Escape);
    EXPECT_TRUE(result.isReady());
    EXPECT_TRUE(pillShown());

    // A layer whose host goes away without closing it.
    auto* other = Gtk::make_managed<platform::OverlayHost>();
    auto* content = Gtk::make_managed<Gtk::Label>("menu");
    other->pushLayer(*content, {});
    EXPECT_EQ(suppression()->openModals(), 1u);
    EXPECT_TRUE(suppression()->isSuppressed());
    delete other;
    EXPECT_FALSE(suppression()->isSuppressed());
    settleAll();
    EXPECT_TRUE(pillShown());
}

TEST_F(LauncherTest, OverlappingHiddenWhileKeepItHiddenUntilBothEnd) {
    mount("/?tab=feed");
    platform::Promise<int> first, second;
    auto a = suppression()->hiddenWhile<int>([&] { return first.future(); });
    auto b = suppression()->hiddenWhile<int>([&] { return second.future(); });
    settleAll();
    EXPECT_FALSE(pillShown());
    first.setValue(1);
    settleAll();
    EXPECT_EQ(a.get(), 1);
    EXPECT_FALSE(pillShown());
    second.setException(std::runtime_error("capture failed"));
    settleAll();
    EXPECT_TRUE(b.hasError());
    b.ignore();
    EXPECT_TRUE(pillShown());
    // A pop without its push leaves nothing below zero.
    suppression()->pop();
    suppression()->push();
    EXPECT_TRUE(suppression()->isSuppressed());
    suppression()->pop();
    EXPECT_FALSE(suppression()->isSuppressed());
    {
        auto* wrapped = Gtk::make_managed<Gtk::Label>("viewer");
        auto* suppress = new SuppressFloatingLauncher(*wrapped, suppression());
        EXPECT_TRUE(suppression()->isSuppressed());
        delete suppress;
    }
    EXPECT_FALSE(suppression()->isSuppressed());
}

TEST_F(LauncherTest, EachContainerHidesOnlyItsOwnLauncher) {
    mount("/?tab=feed");
    ASSERT_TRUE(pillShown());
    platform::ProviderContainer other;
    floatingLauncherSuppressionOf(&other)->push();
    EXPECT_TRUE(floatingLauncherSuppressionOf(&other)->isSuppressed());
    EXPECT_FALSE(suppression()->isSuppressed());
    settleAll();
    EXPECT_TRUE(pillShown());
    // A viewer made before it is placed hides the launcher of the container
    // it is shown under, and only while it is there.
    Gtk::Window elsewhere;
    auto* scope = Gtk::make_managed<Gtk::Box>();
    platform::ProviderScope::attach(*scope, *container);
    elsewhere.add(*scope);
    auto* viewer = new SuppressFloatingLauncher(*Gtk::make_managed<Gtk::Label>("viewer"));
    EXPECT_FALSE(suppression()->isSuppressed());
    scope->pack_start(*viewer);
    EXPECT_TRUE(suppression()->isSuppressed());
    settleAll();
    EXPECT_FALSE(pillShown());
    scope->remove(*viewer);
    delete viewer;
    EXPECT_FALSE(suppression()->isSuppressed());
    settleAll();
    EXPECT_TRUE(pillShown());
    EXPECT_EQ(floatingLauncherSuppressionOf(&other)->depth(), 1);
}

TEST_F(LauncherTest, TheShortcutFilesABugReportEvenFromATextField) {
    mount("/case/7");
    auto* entry = dynamic_cast<Gtk::Entry*>(named("page-entry"));
    ASSERT_NE(entry, nullptr);
    entry->grab_focus();
    settleAll();
    EXPECT_TRUE(launcher->textFieldFocused());
    EXPECT_FALSE(pillShown());
    key(GDK_KEY_U, kShortcut);
    EXPECT_EQ(bugReports, (std::vector<std::string>{"/case/7"}));
    EXPECT_EQ(events, (std::vector<std::string>{"ReportBugButtonPressed"}));
    // The field never saw the keys (no Unicode entry started).
    EXPECT_EQ(entry->get_text(), "");
    // Ctrl+U without Shift is the field's.
    key(GDK_KEY_u, GDK_CONTROL_MASK);
    EXPECT_EQ(bugReports.size(), 1u);
    key(GDK_KEY_U, GdkModifierType(GDK_SUPER_MASK | GDK_SHIFT_MASK));
    EXPECT_EQ(bugReports.size(), 2u);
    window->unset_focus();
    settleAll();
    EXPECT_TRUE(pillShown());
}

TEST_F(LauncherTest, TheShortcutDoesNothingUnderADialogOrWhereTheLauncherIsNotAllowed) {
    mount("/?tab=feed");
    auto result = platform::showConfirmationDialog(*window->get_child(), {"Leave?", "Really", "Leave", "Stay"});
    settleAll();
    key(GDK_KEY_U, kShortcut);
    EXPECT_TRUE(bugReports.empty());
    key(GDK_KEY_Escape);
    go("/create-case");
    key(GDK_KEY_U, kShortcut);
    EXPECT_TRUE(bugReports.empty());
    go("/");
    // On the phone main page the button hides but the shortcut works.
    resize(500, 800);
    EXPECT_FALSE(pillShown());
    key(GDK_KEY_U, kShortcut);
    EXPECT_EQ(bugReports.size(), 1u);
}

TEST_F(LauncherTest, ABugReportPickedInThePopoverStartsAfterItFaded) {
    mount("/?tab=feed");
    launcher->pill().clicked();
    settleAll();
    ASSERT_NE(named("floating_launcher_popover"), nullptr);
    EXPECT_TRUE(launcher->isOpen());
    auto* tile = dynamic_cast<Gtk::Button*>(named(launcherItemKey(LauncherAction::reportBug)));
    ASSERT_NE(tile, nullptr);
    tile->clicked();
    loop.runUntilIdle();
    viewtest::settle(loop, 2);
    EXPECT_EQ(named("floating_launcher_popover"), nullptr);
    EXPECT_TRUE(bugReports.empty());
    loop.advance(299ms);
    EXPECT_TRUE(bugReports.empty());
    loop.advance(1ms);
    loop.runUntilIdle();
    EXPECT_EQ(bugReports, (std::vector<std::string>{"/?tab=feed"}));
    settleAll();
    EXPECT_FALSE(launcher->isOpen());
    EXPECT_TRUE(pillShown());
}

TEST_F(LauncherTest, EscapeClosesThePopoverWithNothingAndAFeatureRequestRunsAtOnce) {
    mount("/roadmap");
    launcher->pill().clicked();
    settleAll();
    ASSERT_NE(named("floating_launcher_popover"), nullptr);
    EXPECT_FALSE(pillShown());
    key(GDK_KEY_Escape);
    EXPECT_EQ(named("floating_launcher_popover"), nullptr);
    EXPECT_TRUE(pillShown());
    launcher->pill().clicked();
    settleAll();
    dynamic_cast<Gtk::Button*>(named(launcherItemKey(LauncherAction::requestFeature)))->clicked();
    loop.runUntilIdle();
    EXPECT_EQ(featureRequests, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"RequestFeatureButtonPressed"}));
}

TEST_F(LauncherTest, NarrowWindowsOpenTheSheet) {
    mount("/roadmap", 500, 800);
    launcher->pill().clicked();
    settleAll();
    EXPECT_NE(named("floating_launcher_sheet"), nullptr);
    EXPECT_EQ(named("floating_launcher_popover"), nullptr);
    EXPECT_NE(named("launcher-tile-subtitle"), nullptr);
    shot("launcher_sheet_500_light");
    key(GDK_KEY_Escape);
    EXPECT_EQ(named("floating_launcher_sheet"), nullptr);
}

TEST_F(LauncherTest, SheetInTheDarkTheme) {
    mount("/case/3", 500, 800, true);
    launcher->pill().clicked();
    settleAll();
    EXPECT_NE(named("floating_launcher_sheet"), nullptr);
    shot("launcher_sheet_500_dark");
}

TEST_F(LauncherTest, PopoverLightAndDarkWithHistory) {
    assistant->setSessions(std::make_shared<const std::vector<nlohmann::ordered_json>>(std::vector<nlohmann::ordered_json>{
        {{"id", "s1"}, {"title", "Implant planning"}}, {{"id", "s2"}, {"title", " "}},
        {{"id", "s3"}, {"title", "Perio recall"}}}));
    int refreshes = 0;
    assistant->refresh = [&] { ++refreshes; };
    mount("/case/42");
    launcher->pill().clicked();
    settleAll();
    loop.pumpFrame();
    EXPECT_EQ(refreshes, 1);
    ASSERT_NE(named("launcher_history_resume"), nullptr);
    EXPECT_NE(named(LauncherHistoryBlock::recentRowKey("s2")), nullptr);
    // Above the button, 12 over its top edge, and faded in.
    Gtk::Widget* popover = named("floating_launcher_popover");
    ASSERT_NE(popover, nullptr);
    EXPECT_DOUBLE_EQ(popover->get_opacity(), 1.0);
    int x = 0, y = 0;
    popover->translate_coordinates(*window, popover->get_allocated_width(), popover->get_allocated_height(), x, y);
    EXPECT_EQ(window->get_allocated_width() - x, 24);
    EXPECT_EQ(window->get_allocated_height() - y, 28 + 48 + 12);
    shot("launcher_popover_1200_light");
    key(GDK_KEY_Escape);
    window.reset();
    mount("/space/9", 1200, 800, true);
    launcher->pill().clicked();
    settleAll();
    shot("launcher_popover_1200_dark");
}

TEST_F(LauncherTest, AQuestionOnACasePageGoesToTheCaseSheetAndDetachedToTheAssistantTab) {
    std::vector<std::pair<std::string, std::optional<std::string>>> sheets;
    std::vector<VeskaIntent> intents;
    assistant->showAskVeskaSheet = [&](Gtk::Widget&, const std::string& caseId,
                                                         const std::optional<std::string>& prompt) {
        sheets.emplace_back(caseId, prompt);
        return platform::makeReadyFuture();
    };
    assistant->requestIntent = [&](const VeskaIntent& i) { intents.push_back(i); };
    mount("/case/42");
    launcher->run({LauncherAction::askVeska, std::string("Summarize"), std::nullopt, false, true}).ignore();
    loop.runUntilIdle();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].first, "42");
    EXPECT_EQ(sheets[0].second, std::optional<std::string>("Summarize"));
    EXPECT_EQ(router->location(), "/case/42");
    launcher->run({LauncherAction::askVeska, std::string("Summarize"), std::nullopt, false, false}).ignore();
    settleAll();
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(intents[0].prompt, std::optional<std::string>("Summarize"));
    EXPECT_EQ(router->location(), "/?tab=veska");
    EXPECT_EQ(events.back(), "VeskaChatPageTabPressed");
    // The history link on the assistant tab stays there.
    launcher->run(LauncherSelection::history()).ignore();
    settleAll();
    EXPECT_EQ(router->location(), "/?tab=veska");
    EXPECT_TRUE(intents.back().openHistory);
    // An empty request is not handed over.
    launcher->run(LauncherSelection::plainAssistant()).ignore();
    settleAll();
    EXPECT_EQ(intents.size(), 2u);
}

TEST_F(LauncherTest, TheLauncherIsLastInKeyboardOrder) {
    mount("/roadmap");
    auto* button = named("page-button");
    ASSERT_NE(button, nullptr);
    // Backwards from the start of the page lands on the launcher first.
    button->grab_focus();
    settleAll();
    key(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(window->get_focus(), &launcher->pill());
    EXPECT_TRUE(launcher->pill().focusRingShown());
    shot("launcher_pill_focused");
    key(GDK_KEY_Tab);
    EXPECT_NE(window->get_focus(), &launcher->pill());
    key(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    ASSERT_EQ(window->get_focus(), &launcher->pill());
    key(GDK_KEY_Return);
    EXPECT_NE(named("floating_launcher_popover"), nullptr);
}

TEST_F(LauncherTest, ScrollingDownOnANarrowWindowShrinksTheButton) {
    mount("/roadmap", 500, 800);
    auto* scroller = named("page-scroller");
    ASSERT_NE(scroller, nullptr);
    auto scroll = [&](GdkScrollDirection dir) {
        GdkEvent* e = gdk_event_new(GDK_SCROLL);
        e->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(scroller->gobj())));
        e->scroll.direction = dir;
        e->scroll.x = 10;
        e->scroll.y = 10;
        gdk_event_set_device(e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(scroller->gobj(), e);
        gdk_event_free(e);
        settleAll();
    };
    scroll(GDK_SCROLL_DOWN);
    EXPECT_EQ(launcher->pill().circleDiameter(), 36);
    scroll(GDK_SCROLL_UP);
    EXPECT_EQ(launcher->pill().circleDiameter(), 48);
    resize(1200, 800);
    scroll(GDK_SCROLL_DOWN);
    EXPECT_EQ(launcher->pill().circleDiameter(), 48);
}

// The sign-in pages of outside accounts through the application wired as
// main wires it: "/settings/sign-in-methods" shows its title and no rows,
// "/settings/link-sign-in" says the link expired and Continue lands on the
// home page; the button takes the focus and is named by what it does.
#include "tests/app/journeys/settings/settings_journey.h"

#include <gtkmm/label.h>

#include "app/views/settings/sign_in_methods/sign_in_methods_page.h"
#include "app/widgets/quorvane/m_button.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using SignInMethodsJourneyTest = SettingsJourneyTest;

std::vector<std::string> shownTexts(Gtk::Widget* w) {
    std::vector<std::string> out;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
        if (auto* l = dynamic_cast<Gtk::Label*>(x); l && x->get_mapped() && !l->get_text().empty())
            out.push_back(l->get_text());
        if (auto* c = dynamic_cast<Gtk::Container*>(x))
            for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    if (w) walk(w);
    return out;
}

bool hasText(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(SignInMethodsJourneyTest, TheListIsEmptyAndALinkHasAlwaysExpired) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    signedIn().go("/settings/sign-in-methods");
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return keyed("signInMethods.page") != nullptr; }))
        << signedIn().location();
    EXPECT_TRUE(hasText(shownTexts(keyed("signInMethods.page")), "Connected sign-ins"));
    ConnectedSignInsSection* section = nullptr;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
        if (!section) section = dynamic_cast<ConnectedSignInsSection*>(x);
        if (auto* c = dynamic_cast<Gtk::Container*>(x))
            for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    walk(keyed("signInMethods.page"));
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->get_children().empty());
    EXPECT_FALSE(section->get_mapped());

    signedIn().go("/settings/link-sign-in");
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return keyed("socialLinkConfirm.continue") != nullptr; }))
        << signedIn().location();
    const auto texts = shownTexts(keyed("socialLinkConfirm.page"));
    EXPECT_TRUE(hasText(texts, "Link sign-in"));
    EXPECT_TRUE(hasText(texts, "There is nothing to link. That sign-in expired."));
    saveScreenshot("link-sign-in-1440");
    window->resize(900, 900);
    waitAnsweringInRealTime([n = 0]() mutable { return ++n > 30; });
    saveScreenshot("link-sign-in-900");
    Gtk::Widget* next = keyed("socialLinkConfirm.continue");
    EXPECT_TRUE(next->get_can_focus());
    EXPECT_EQ(uitest::accessibleOf(*next).name, "Continue");
    dynamic_cast<MButton*>(keyed("socialLinkConfirm.continue"))->clicked();
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return signedIn().location() == "/"; })) << signedIn().location();
}

}  // namespace

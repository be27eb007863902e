// The invite form's space picker in a real window: the list asked for only
// while its results show, loading, failure and no matches, the first six
// live matches, choosing by click and by keyboard, the tile with "Change",
// and a picker that is switched off while the form sends.
#include <gtest/gtest.h>

#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/views/admin/providers/admin_spaces_list_provider.h"
#include "app/views/admin/widgets/admin_invite_space_picker.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;

namespace {

AdminSpaceModel space(std::string id, std::string name, std::int64_t members = 3, bool archived = false) {
    AdminSpaceModel s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.memberCount = members;
    if (archived) s.archivedAt = platform::DateTime::utc(2026);
    return s;
}

class SpacePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::ensureGtk();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(adminSpacesListProvider.overrideWith([this](platform::Ref) {
            asked.emplace_back(loop);
            return asked.back().future();
        }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        before = Gtk::make_managed<Gtk::Entry>();
        column->pack_start(*before, Gtk::PACK_SHRINK);
        picker = Gtk::make_managed<AdminInviteSpacePicker>(*container, [this](std::optional<AdminSpaceModel> s) {
            ++changes;
            chosen = s;
            // As the form does: the choice comes back in on the rebuild.
            picker->update(chosen, enabled);
        });
        column->pack_start(*picker, Gtk::PACK_SHRINK);
        auto hosted = viewtest::hostedWindow(*container, *column, 1440, 900);
        window = std::move(hosted.window);
        window->present();
        viewtest::settle(loop);
        viewtest::giveToplevelFocus(*window);
        before->grab_focus();
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop);
    }
    std::vector<AdminSpaceModel> eight() {
        AdminSpaceModel school = space("umich", "University of Michigan School of Dentistry", 12);
        school.templateId = "dental_school";
        return {space("a", "Implant Study Club", 1), space("old", "Old Study Group", 4, true), school,
                space("c", "Perio Study Club", 0), space("d", "Endo Forum"), space("e", "Ortho Study Club"),
                space("f", "Study Hall"), space("g", "Pedo Study Club")};
    }
    std::vector<std::string> shownOptions() {
        const std::string prefix = "adminInvite.spaceOption.";
        std::vector<std::string> out;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
            if (!w.get_mapped()) return;
            const std::string name = w.get_name();
            if (name.rfind(prefix, 0) == 0) out.push_back(name.substr(prefix.size()));
            if (auto* c = dynamic_cast<Gtk::Container*>(&w))
                for (Gtk::Widget* child : c->get_children()) walk(*child);
        };
        walk(*picker);
        return out;
    }
    // Tab follows the layout: wait for the frame clock to place the widget.
    bool laidOut(Gtk::Widget& w) {
        for (int i = 0; i < 200 && w.get_allocation().get_height() <= 1; ++i) {
            viewtest::settle(loop, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return w.get_allocation().get_height() > 1;
    }
    bool shows(const std::string& text) { return viewtest::showsText(window.get(), text); }
    void type(const std::string& text) {
        picker->searchField().set_text(text);
        viewtest::settle(loop);
    }

    platform::TestEventLoop loop;
    std::unique_ptr<platform::ProviderContainer> container;
    std::vector<platform::Promise<std::vector<AdminSpaceModel>>> asked;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Entry* before = nullptr;
    AdminInviteSpacePicker* picker = nullptr;
    std::optional<AdminSpaceModel> chosen;
    bool enabled = true;
    int changes = 0;
};

TEST_F(SpacePickerTest, TheListIsAskedForOnlyWhileTheResultsShowAndListsSixLiveSpaces) {
    EXPECT_TRUE(shows("Add them to a space (optional)"));
    EXPECT_TRUE(asked.empty()) << "nothing is drawn, nothing is asked";
    EXPECT_FALSE(picker->watchingSpaces());

    viewtest::giveToplevelFocus(*window);
    viewtest::sendKey(*window, loop, GDK_KEY_Tab);
    ASSERT_EQ(window->get_focus(), &picker->searchField());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(viewtest::onlyOne(picker, "adminInvite.spaceSearch"));
    asked[0].setValue(eight());
    viewtest::settle(loop);
    EXPECT_EQ(shownOptions(), (std::vector<std::string>{"a", "umich", "c", "d", "e", "f"}));
    EXPECT_TRUE(shows("1 member"));
    EXPECT_TRUE(shows("0 members"));
    viewtest::screenshotIfAsked(*window, "admin-invite-space-picker-1440");
    window->resize(900, 900);
    viewtest::settle(loop);
    viewtest::screenshotIfAsked(*window, "admin-invite-space-picker-900");

    type("  sTUDY ");
    EXPECT_EQ(shownOptions(), (std::vector<std::string>{"a", "c", "e", "f", "g"})) << "the archived one never shows";
    type("old study group");
    EXPECT_TRUE(shownOptions().empty());
    EXPECT_TRUE(shows("No spaces match that name."));

    // Focus leaves with an empty query: the results go, and so does the list.
    type("");
    before->grab_focus();
    viewtest::settle(loop);
    EXPECT_TRUE(shownOptions().empty());
    EXPECT_FALSE(picker->watchingSpaces());
    picker->searchField().grab_focus();
    viewtest::settle(loop);
    EXPECT_EQ(asked.size(), 2u) << "shown anew, the list is asked for anew";
    EXPECT_TRUE(viewtest::findAll(picker, "adminInvite.spaceOption.a").empty()) << "loading again";
    EXPECT_EQ(changes, 0);
}

TEST_F(SpacePickerTest, ARowChosenByKeyboardShowsTheTileAndChangeBringsBackAnEmptySearch) {
    type("mich");
    ASSERT_EQ(asked.size(), 1u) << "typed text shows the results without focus";
    asked[0].setValue(eight());
    viewtest::settle(loop);
    ASSERT_EQ(shownOptions(), (std::vector<std::string>{"umich"}));
    picker->searchField().grab_focus();
    viewtest::settle(loop);
    viewtest::giveToplevelFocus(*window);
    ASSERT_TRUE(laidOut(*viewtest::onlyOne(picker, "adminInvite.spaceOption.umich")));
    viewtest::sendKey(*window, loop, GDK_KEY_Tab);
    auto* row = dynamic_cast<Gtk::Button*>(viewtest::onlyOne(picker, "adminInvite.spaceOption.umich"));
    ASSERT_TRUE(row);
    EXPECT_EQ(window->get_focus(), row) << "Tab reaches the match, and the results stay while it holds the keyboard";
    EXPECT_EQ(viewtest::accessibleName(*row), "University of Michigan School of Dentistry, 12 members");
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, "umich");
    EXPECT_TRUE(viewtest::onlyOne(picker, "adminInvite.spaceSelected"));
    EXPECT_TRUE(shows("12 members"));
    if (laidOut(*viewtest::onlyOne(picker, "adminInvite.spaceSelected")))
        viewtest::screenshotIfAsked(*window, "admin-invite-space-picker-chosen");
    EXPECT_FALSE(picker->searchField().is_visible());
    EXPECT_FALSE(picker->watchingSpaces());
    EXPECT_EQ(picker->searchField().get_text(), "mich") << "choosing keeps the query";

    viewtest::pressOnly(picker, loop, "adminInvite.spaceClear");
    EXPECT_FALSE(chosen);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(picker->searchField().is_visible());
    EXPECT_EQ(picker->searchField().get_text(), "");
    EXPECT_TRUE(shownOptions().empty()) << "an empty, unfocused search shows nothing";
}

TEST_F(SpacePickerTest, AFailedListSaysTheInviteCanGoWithoutOne) {
    type("perio");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(shows("Could not load spaces. The invite can still go out without one."));
    asked[0].setError(std::make_exception_ptr(std::runtime_error("HTTP 500")));
    viewtest::settle(loop);
    EXPECT_TRUE(shows("Could not load spaces. The invite can still go out without one."));
    EXPECT_TRUE(shownOptions().empty());
}

TEST_F(SpacePickerTest, WhileTheFormSendsNothingInThePickerActs) {
    type("study");
    asked[0].setValue(eight());
    viewtest::settle(loop);
    enabled = false;
    picker->update(std::nullopt, false);
    viewtest::settle(loop);
    EXPECT_FALSE(picker->searchField().is_sensitive());
    viewtest::pressOnly(picker, loop, "adminInvite.spaceOption.a");
    EXPECT_EQ(changes, 0);

    picker->update(space("a", "Implant Study Club", 1), false);
    viewtest::settle(loop);
    viewtest::pressOnly(picker, loop, "adminInvite.spaceClear");
    EXPECT_EQ(changes, 0) << "Change does nothing while sending";
    EXPECT_TRUE(viewtest::onlyOne(picker, "adminInvite.spaceSelected"));
}

}  // namespace

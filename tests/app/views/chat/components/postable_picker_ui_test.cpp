// The post picker in a window under Xvfb, over the posts and members the
// app holds: the search by title, code, treatment and owner as the member
// types, the confirm step, a failed list with its new try, and every
// control reached with Tab and worked with Enter, each with a name.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "app/models/cases/case_model.h"
#include "app/models/user/member_list.h"
#include "app/providers/articles/articles_provider.h"
#include "app/providers/cases/case_lists.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/chat/components/postable_picker.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

PostablePtr pickerCase(const std::string& id, const std::string& owner, const std::string& title, const char* code,
                       const char* treatment) {
    CaseModel c = CaseModel::fromJson(Json{{"id", id}, {"ownerId", owner}, {"title", title}, {"published", true}});
    CaseTreatmentModel t;
    t.treatmentId = code;
    t.code = code;
    t.treatmentName = treatment;
    CaseModel::Changes changes;
    changes.caseTreatments = std::vector<CaseTreatmentModel>{t};
    return std::make_shared<CaseModel>(c.copyWith(std::move(changes)));
}

UserModel pickerMember(const char* id, const char* first, const char* last) {
    UserModel u;
    u.id = id;
    u.firstName = first;
    u.lastName = last;
    return u;
}

class KnownMembers final : public AllUsersController {
public:
    platform::Future<MemberList> build() override {
        return platform::makeReadyFuture(MemberList(std::vector<UserModel>{
            pickerMember("u1", "Dana", "Reyes"), pickerMember("u2", "Marcus", "Chen"),
            pickerMember("u3", "Priya", "Natarajan")}));
    }
};

class QuietRelationships final : public UserRelationshipsController {
public:
    platform::Future<std::monostate> build() override { return platform::makeReadyFuture(std::monostate{}); }
};
class NoLazyUsers final : public LazyUsersController {
public:
    UserMap build() override { return {}; }
};

class PostablePickerUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::ensureGtk(); }
    void open(platform::AsyncValue<PostableList> cases, bool selectOnTap = false) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(publishedCasesProvider.overrideWithValue(std::move(cases)));
        o.overrides.push_back(articlesProvider.overrideWithValue(platform::AsyncValue<std::vector<PostablePtr>>::data({})));
        o.overrides.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<KnownMembers>(); }));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>("u1")));
        o.overrides.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<NoLazyUsers>(); }));
        o.overrides.push_back(
            userRelationshipsControllerProvider.overrideWith([] { return std::make_shared<QuietRelationships>(); }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(520, 640);
        PostablePicker::Params p;
        p.mediaType = MediaType::cases;
        p.selectOnTap = selectOnTap;
        p.confirmLabel = "Attach";
        p.onSelected = [this](PostablePtr post) { chosen.push_back(post ? post->id() : "null"); };
        p.onCancel = [this] { ++cancels; };
        picker = Gtk::make_managed<PostablePicker>(*container, p);
        window->add(*picker);
        platform::ProviderScope::attach(*picker, *container);
        window->show_all();
        viewtest::paintFrames(*window, loop, 2);
        viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
        container.reset();
        loop.runUntilIdle();
    }
    std::vector<std::string> shownIds() {
        std::vector<std::string> out;
        for (const auto& p : picker->shownPosts()) out.push_back(p->id());
        return out;
    }
    void typeSearch(const std::string& text) {
        picker->searchField()->grab_focus();
        picker->searchField()->set_text(text);
        viewtest::settle(loop, 3);
    }
    std::vector<PostableTile*> tiles() {
        std::vector<PostableTile*> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_visible()) return;
            if (auto* t = dynamic_cast<PostableTile*>(w)) out.push_back(t);
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(picker);
        return out;
    }
    std::vector<Gtk::Widget*> tabWalk(Gtk::Widget& first) { return viewtest::tabWalk(*window, loop, first); }

    platform::TestEventLoop loop;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    PostablePicker* picker = nullptr;
    std::vector<std::string> chosen;
    int cancels = 0;
};

PostableList pickerCases() {
    return {pickerCase("c1", "u1", "Upper molar crown", "D2740", "Crown - porcelain/ceramic"),
            pickerCase("c2", "u2", "Lower incisor", "D3310", "Endodontic therapy, anterior"),
            pickerCase("c3", "u3", "Implant placement", "D6010", "Surgical placement of implant body")};
}

TEST_F(PostablePickerUiTest, TheSearchFindsByTitleCodeTreatmentAndOwnerAsTheMemberTypes) {
    open(platform::AsyncValue<PostableList>::data(pickerCases()));
    EXPECT_EQ(picker->title(), "Select a Case");
    EXPECT_EQ(uitest::accessibleOf(*picker->searchField()).name, "Search by Title/Treatment/Author");
    ASSERT_EQ(shownIds(), (std::vector<std::string>{"c1", "c2", "c3"}));
    EXPECT_EQ(tiles().size(), 3u);

    struct Case {
        const char* typed;
        std::vector<std::string> ids;
    };
    for (const Case& c : {Case{"molar", {"c1"}}, Case{"D3310", {"c2"}}, Case{"implant body", {"c3"}},
                          Case{"marcus", {"c2"}}, Case{"natarajan", {"c3"}}, Case{"x", {"c1", "c2", "c3"}},
                          Case{"bridge", {}}}) {
        typeSearch(c.typed);
        EXPECT_EQ(shownIds(), c.ids) << c.typed;
        EXPECT_EQ(tiles().size(), c.ids.size()) << c.typed;
    }
    // Nothing matches: the empty view says so, and "Clear search" brings
    // the list back.
    ASSERT_FALSE(viewtest::findAll(window.get(), "postable-picker-clear").empty());
    auto* clear = dynamic_cast<Gtk::Button*>(viewtest::findAll(window.get(), "postable-picker-clear").front());
    EXPECT_EQ(uitest::accessibleOf(*clear).name, "Clear search");
    clear->clicked();
    viewtest::settle(loop, 3);
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"c1", "c2", "c3"}));
    EXPECT_TRUE(viewtest::findAll(window.get(), "postable-picker-clear").empty()) << "hidden with the field empty";
}

TEST_F(PostablePickerUiTest, TabAndEnterReachEveryControlAndConfirmAPost) {
    open(platform::AsyncValue<PostableList>::data(pickerCases()));
    typeSearch("cr");
    ASSERT_EQ(shownIds(), std::vector<std::string>{"c1"});
    const std::vector<Gtk::Widget*> controls = viewtest::focusableUnder(*picker);
    const std::vector<Gtk::Widget*> reached = tabWalk(*picker->searchField());
    std::string order;
    for (Gtk::Widget* w : reached) order += (w ? std::string(w->get_name()) : std::string("none")) + " ";
    for (Gtk::Widget* w : controls) {
        EXPECT_NE(std::find(reached.begin(), reached.end(), w), reached.end())
            << w->get_name() << " (" << G_OBJECT_TYPE_NAME(w->gobj()) << ") is not reached with Tab; reached: "
            << order;
    }
    for (Gtk::Widget* w : reached) {
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->is_ancestor(*picker)) << w->get_name() << " is outside the picker";
        EXPECT_FALSE(uitest::accessibleOf(*w).name.empty()) << w->get_name() << " has no name";
    }

    // Enter on the tile opens the confirm step with the focus on its
    // button; Enter there gives the post.
    ASSERT_EQ(tiles().size(), 1u);
    Gtk::Widget* tile = tiles().front();
    const std::vector<Gtk::Widget*> inTile = viewtest::focusableUnder(*tile);
    ASSERT_FALSE(inTile.empty()) << "the tile takes the focus";
    inTile.front()->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_TRUE(picker->confirming());
    // The step is on screen, not only focused.
    for (const char* n : {"postable-picker-back", "postable-picker-confirm-button"})
        EXPECT_EQ(viewtest::findAll(window.get(), n).size(), 1u) << n << " is not shown";
    EXPECT_EQ(tiles().size(), 1u) << "the chosen post is shown";
    Gtk::Widget* focus = window->get_focus();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->get_name(), "postable-picker-confirm-button");
    EXPECT_EQ(uitest::accessibleOf(*focus).name, "Attach");
    // Back by keyboard returns to the search, then the tile again.
    const std::vector<Gtk::Widget*> confirmWalk = tabWalk(*focus);
    std::vector<std::string> names;
    for (Gtk::Widget* w : confirmWalk) names.push_back(w->get_name());
    std::string walked;
    for (const std::string& n : names) walked += n + " ";
    EXPECT_NE(std::find(names.begin(), names.end(), "postable-picker-back"), names.end()) << walked;
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    ASSERT_EQ(chosen, std::vector<std::string>{"c1"});
}

TEST_F(PostablePickerUiTest, AFailedListOffersANewTryRatherThanNothingToShare) {
    open(platform::AsyncValue<PostableList>::error(std::make_exception_ptr(std::runtime_error("offline"))));
    EXPECT_TRUE(shownIds().empty());
    EXPECT_FALSE(viewtest::findAll(window.get(), "postable-picker-retry").empty()) << "Try again";
    std::vector<std::string> labels;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
        if (auto* l = dynamic_cast<Gtk::Label*>(w)) labels.push_back(l->get_text());
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    walk(picker);
    EXPECT_NE(std::find(labels.begin(), labels.end(), PostablePicker::kLoadFailed), labels.end());
    EXPECT_EQ(std::find(labels.begin(), labels.end(), PostablePicker::kNothingYet), labels.end());
    // Cancel by keyboard closes without a post.
    auto* cancel = viewtest::findAll(window.get(), "postable-picker-cancel").front();
    EXPECT_EQ(uitest::accessibleOf(*cancel).name, "Cancel");
    cancel->grab_focus();
    viewtest::sendKey(*window, loop, GDK_KEY_Return);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(chosen.empty());
}

}  // namespace

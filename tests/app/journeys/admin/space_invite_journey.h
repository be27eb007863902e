#pragma once
// What the space invitation journeys share: the application wired as main()
// wires it against the local backend program, a member signed in from the
// login page, a space's page opened on its Members tab, and its shown
// widgets by type and name.
#include "tests/app/config/quorvane_app/program_journey.h"

#include "app/config/router/app_router.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::authviewtest {

template <class W>
std::vector<W*> everyShown(Gtk::Widget* root) {
    std::vector<W*> out;
    if (root == nullptr || !root->get_visible()) return out;
    if (auto* w = dynamic_cast<W*>(root); w && root->get_mapped()) out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            for (W* found : everyShown<W>(child)) out.push_back(found);
    return out;
}

class SpaceInviteJourneyTest : public ProgramJourneyTest {
protected:
    void start(const std::string& email) {
        wireAsTheStartUp();
        openTheApp(1440, 900);
        ASSERT_NO_FATAL_FAILURE(
            signInFromTheLoginPage(email, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
    }
    template <class W>
    W* first() {
        auto all = everyShown<W>(window.get());
        return all.empty() ? nullptr : all.front();
    }
    Gtk::Button* button(const std::string& name) {
        for (Gtk::Button* b : everyShown<Gtk::Button>(window.get()))
            if (b->get_name() == name) return b;
        return nullptr;
    }
    // The space's page on its Members tab.
    bool openMembers(const std::string& spaceId) {
        AppRouter::authenticatedRouterConfig(*container)->push("/space/" + spaceId).ignore();
        if (!waitFor([&] {
                auto* p = first<SpaceDetailView>();
                return p && p->spaceId() == spaceId && p->shown() == SpaceDetailView::Shown::member;
            }))
            return false;
        SpaceDetailView* p = first<SpaceDetailView>();
        const auto tabs = p->tabs();
        for (std::size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == SpaceDetailTab::members) p->tabBar()->select(i);
        int rounds = 0;
        waitFor([&] { return ++rounds > 20; });
        return true;
    }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }
    const std::string harbor = devserver::demoId("space", "harbor-family-dental");
};

}  // namespace quorvane::authviewtest

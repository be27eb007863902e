#include "app/views/onboarding/post_signup/post_signup_tour_page.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/config/root/main_tab.h"
#include "app/config/root/root_providers.h"
#include "app/config/router/records/feature_locations.h"
#include "app/config/router/records/main.h"
#include "app/config/router/records/onboarding.h"
#include "app/providers/jobs/jobs_enabled.h"
#include "app/views/auth/primer/notification_primer.h"
#include "app/views/onboarding/post_signup/post_signup_events.h"
#include "app/views/onboarding/post_signup/post_signup_scaffold.h"
#include "app/views/onboarding/post_signup/post_signup_store.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/best_effort.h"
#include "platform/prefs/preferences.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/desktop_preferences.h"

namespace quorvane {

namespace {

struct TourTool {
    const char* key;
    const char* icon;
    const char* title;
    const char* text;
    std::function<void(platform::Router&)> action;
};

class ToolCard : public Gtk::Button {
public:
    ToolCard(const TourTool& tool, std::function<void()> tapped) : tapped_(std::move(tapped)) {
        a11y::setKey(*this, tool.key);
        set_relief(Gtk::RELIEF_NONE);
        get_style_context()->add_class("post-signup-card");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* icon = Gtk::make_managed<MIcon>(tool.icon, 24);
        icon->get_style_context()->add_class("post-signup-accent");
        row->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        words->pack_start(*postSignupText(tool.title, "post-signup-bold"), Gtk::PACK_SHRINK);
        words->pack_start(*postSignupText(tool.text), Gtk::PACK_SHRINK);
        row->pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
        row->pack_start(*Gtk::make_managed<MIcon>("chevron_right", 24), Gtk::PACK_SHRINK);
        add(*row);
        a11y::setName(*this, std::string(tool.title) + ". " + tool.text);
        signal_clicked().connect([this] {
            if (tapped_) tapped_();
        });
        show_all_children();
    }

private:
    std::function<void()> tapped_;
};

}  // namespace

PostSignupTourPage::PostSignupTourPage(platform::ProviderContainer& container, platform::Router* router,
                                       std::string pageKey)
    : Glib::ObjectBase("QuorvanePostSignupTourPage"),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      router_(router) {
    a11y::setKey(*this, kName);
    get_style_context()->add_class("q-page");
    pager_.addScreen(*toolsScreen());
    pager_.addScreen(*firstCaseScreen());
    pack_start(pager_, Gtk::PACK_EXPAND_WIDGET);
    if (router_) {
        // Back closes the tour from the tools; on the first-case screen it
        // returns to the tools.
        backScope_ = router_->backDispatcher().addPopScope(
            std::move(pageKey), [this, alive = lifetime_.token()] { return !alive || index_ == 0; },
            lifetime_.guard([this] { showScreen(0); }));
    }
    show_all_children();
}

PostSignupTourPage::~PostSignupTourPage() { lifetime_.end(); }

void PostSignupTourPage::showScreen(int index) {
    if (index < 0 || index > 1 || index == index_) return;
    index_ = index;
    pager_.showScreen(index_, platform::read(container_, platform::reducedMotionProvider));
}

void PostSignupTourPage::toFeed() {
    if (!router_) return;
    if (router_->canPop()) router_->pop();
    else MainPageRoute{}.go(*router_);
}

Gtk::Widget* PostSignupTourPage::toolsScreen() {
    std::vector<TourTool> tools{
        {"postSignup.tool.export", "ios_share_outlined", "Case card export",
         "Export a polished card of your case to share with a colleague or on social.",
         [](platform::Router& r) { CaseCardExportGuideRoute{}.push(r).ignore(); }},
        {"postSignup.tool.veska", "auto_awesome_outlined", "Veska",
         "Ask the AI assistant about a treatment plan or a case you are stuck on.",
         [](platform::Router& r) { r.go(MainTabs::location(MainTab::veska)); }},
    };
    bool jobs = true;
    platform::bestEffort("jobs switch", [&] { jobs = platform::read(container_, jobsEnabledProvider); });
    if (jobs)
        tools.push_back({"postSignup.tool.jobs", "work_outline_rounded", "Jobs", "Browse openings posted by practices and schools.",
                         [](platform::Router& r) { r.push(FeatureLocations::jobs()).ignore(); }});
    std::vector<Gtk::Widget*> contents;
    contents.push_back(Gtk::make_managed<PostSignupHeadline>(tools.size() == 3 ? "Three things worth trying" : "Worth trying"));
    for (const TourTool& tool : tools) {
        auto action = tool.action;
        const std::string key = tool.key;
        contents.push_back(Gtk::make_managed<ToolCard>(tool, [this, action, key] {
            postSignupBreadcrumb("PostSignupTourToolPressed");
            if (router_) action(*router_);
        }));
    }
    auto* screen = Gtk::make_managed<PostSignupScaffold>(
        std::move(contents),
        PostSignupPrimary{"Continue",
                          [this] {
                              postSignupBreadcrumb("PostSignupTourContinuePressed");
                              trackPostSignupStep(container_, "tools");
                              showScreen(1);
                          },
                          "postSignup.toolsContinue"},
        nullptr, std::function<void()>([this] { toFeed(); }), 1, 2);
    a11y::setKey(*screen, "postSignup.tools");
    return screen;
}

Gtk::Widget* PostSignupTourPage::firstCaseScreen() {
    std::vector<Gtk::Widget*> contents;
    contents.push_back(Gtk::make_managed<PostSignupHeadline>("Share your first case"));
    contents.push_back(postSignupText("Cases get the best feedback with a short question attached. It takes about 3 minutes."));
    const std::pair<const char*, const char*> checklist[] = {
        {"photo_library_outlined", "2 to 6 photos"}, {"help_outline", "One line question"}, {"sell_outlined", "A treatment tag"}};
    for (const auto& [icon, text] : checklist) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* glyph = Gtk::make_managed<MIcon>(icon, 22);
        glyph->get_style_context()->add_class("post-signup-accent");
        a11y::exclude(*glyph);
        row->pack_start(*glyph, Gtk::PACK_SHRINK);
        row->pack_start(*postSignupText(text), Gtk::PACK_EXPAND_WIDGET);
        contents.push_back(row);
    }
    auto* shield = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    shield->get_style_context()->add_class("post-signup-box");
    shield->pack_start(*Gtk::make_managed<MIcon>("shield_outlined", 22), Gtk::PACK_SHRINK);
    shield->pack_start(*postSignupText("Crop out anything identifying.", "post-signup-bold"), Gtk::PACK_EXPAND_WIDGET);
    contents.push_back(shield);
    auto* link = Gtk::make_managed<PostSignupLink>(
        "Browse the feed first",
        [this] {
            postSignupBreadcrumb("PostSignupTourBrowseFeedPressed");
            trackPostSignupStep(container_, "first_case");
            toFeed();
        },
        "postSignup.browseFeed");
    auto* screen = Gtk::make_managed<PostSignupScaffold>(
        std::move(contents),
        PostSignupPrimary{"Start a case",
                          [this] {
                              postSignupBreadcrumb("PostSignupTourStartCasePressed");
                              trackPostSignupStep(container_, "first_case");
                              // Closing the case page returns home, not to the tour.
                              if (router_) CreateCasePageRoute{}.pushReplacement(*router_).ignore();
                          },
                          "postSignup.startCase"},
        link, std::function<void()>([this] { showScreen(0); }), 2, 2);
    a11y::setKey(*screen, "postSignup.firstCase");
    return screen;
}

PostSignupTourGate::PostSignupTourGate(Gtk::Widget& child, platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("postSignup.tourGate");
    pack_start(child, Gtk::PACK_EXPAND_WIDGET);
    child.show();
    std::shared_ptr<platform::Preferences> prefs;
    platform::bestEffort("tour preferences", [&] { prefs = platform::read(container_, sharedPreferencesProvider); });
    if (!prefs || !PostSignupStore::tourPending(*prefs)) {
        done_ = true;
        return;
    }
    feed_ = platform::listen(
        container_, firstFeedLoadedProvider, lifetime_.guard([this](const bool*, const bool&) { check(); }), true);
    primer_ = platform::listen(
        container_, notificationPrimerSettledProvider, lifetime_.guard([this](const bool*, const bool&) { check(); }), true);
}

PostSignupTourGate::~PostSignupTourGate() {
    lifetime_.end();
    feed_.close();
    primer_.close();
}

void PostSignupTourGate::check() {
    if (done_) return;
    bool feedLoaded = false;
    bool primerSettled = false;
    platform::bestEffort("tour gate state", [&] {
        feedLoaded = platform::read(container_, firstFeedLoadedProvider);
        primerSettled = platform::read(container_, notificationPrimerSettledProvider);
    });
    if (!feedLoaded || !primerSettled) return;
    done_ = true;
    platform::addPostFrameCallback(lifetime_.guard([this] { open(); }));
}

void PostSignupTourGate::open() {
    // Not on screen any more (the home page went away meanwhile): no tour.
    if (!get_toplevel() || !get_toplevel()->get_is_toplevel()) return;
    feed_.close();
    primer_.close();
    std::shared_ptr<platform::Preferences> prefs;
    platform::bestEffort("tour preferences", [&] { prefs = platform::read(container_, sharedPreferencesProvider); });
    if (!prefs || !PostSignupStore::tourPending(*prefs)) return;
    PostSignupStore::consumeTour(*prefs);
    if (platform::Router* router = platform::routerOf(*this)) PostSignupTourPageRoute{}.push(*router).ignore();
}

Gtk::Widget* buildPostSignupTourPage(platform::RouteContext& ctx, const platform::RouterState& s) {
    return Gtk::make_managed<PostSignupTourPage>(ctx.container(), &ctx.router(), s.pageKey);
}

}  // namespace quorvane

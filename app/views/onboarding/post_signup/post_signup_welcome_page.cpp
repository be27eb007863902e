#include "app/views/onboarding/post_signup/post_signup_welcome_page.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/config/root/main_tab.h"
#include "app/config/root/root_providers.h"
#include "app/config/router/records/main.h"
#include "app/models/cases/case_model.h"
#include "app/providers/spaces/space_by_id.h"
#include "app/providers/user/user_lookups.h"
#include "app/utils/extensions/string_ext.h"
#include "app/views/onboarding/post_signup/post_signup_events.h"
#include "app/views/onboarding/post_signup/post_signup_scaffold.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/spaces/detail/space_header.h"
#include "app/views/spaces/detail/space_labels.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/prefs/preferences.h"
#include "platform/router/route.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/desktop_preferences.h"

namespace quorvane {

namespace {

std::optional<std::string> welcomeFirstName(const std::optional<UserModel>& member) {
    if (!member) return std::nullopt;
    std::string name = platform::asciiTrim(member->preferredFirstName.value_or(""));
    if (name.empty()) name = platform::asciiTrim(member->firstName.value_or(""));
    if (name.empty()) return std::nullopt;
    return StringHelpers::titleCaseName(name);
}

// The first treatment with a name, for the card's pill.
std::optional<std::string> casePreviewTag(const CaseModel& c) {
    for (const CaseTreatmentModel& t : c.caseTreatments()) {
        const std::string name = platform::asciiTrim(t.treatmentName.value_or(""));
        if (!name.empty()) return name;
    }
    return std::nullopt;
}

class CasePreviewCard : public Gtk::Button {
public:
    CasePreviewCard(platform::ProviderContainer& container, const CaseModel& c, std::function<void()> open)
        : open_(std::move(open)) {
        a11y::setKey(*this, std::string(kPostSignupCasePreviewKey) + c.id());
        set_relief(Gtk::RELIEF_NONE);
        get_style_context()->add_class("post-signup-card");
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        if (auto tag = casePreviewTag(c)) {
            auto* pill = postSignupText(*tag, "post-signup-tag");
            pill->set_halign(Gtk::ALIGN_START);
            column->pack_start(*pill, Gtk::PACK_SHRINK);
        }
        auto* title = postSignupText(c.title());
        title->set_lines(2);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        title->set_max_width_chars(40);
        column->pack_start(*title, Gtk::PACK_SHRINK);
        owner_ = postSignupText("", "post-signup-muted");
        owner_->set_no_show_all(true);
        column->pack_start(*owner_, Gtk::PACK_SHRINK);
        add(*column);
        std::string accessible = c.title();
        platform::ProviderBinding::watch(*this, container, userByIdProvider(c.ownerId()),
                                         [this, accessible](const std::optional<UserModel>& owner) {
                                             const std::string name = owner ? owner->displayName() : "";
                                             owner_->set_text(name);
                                             owner_->set_visible(!name.empty());
                                             a11y::setName(*this, name.empty() ? accessible : accessible + ", " + name);
                                         });
        signal_clicked().connect([this] {
            if (open_) open_();
        });
        show_all_children();
    }

private:
    std::function<void()> open_;
    Gtk::Label* owner_ = nullptr;
};

// Below the greeting: loading, the error with Retry, the empty box or the
// preview of the two newest cases, as the post controller stands.
class RecentCasesSection : public Gtk::Box {
public:
    RecentCasesSection(platform::ProviderContainer& container, platform::Router* router, std::function<void()> shareCase)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), router_(router), shareCase_(std::move(shareCase)) {
        platform::ProviderBinding::watch(*this, container_, postableControllerProvider,
                                         [this](const platform::AsyncValue<PostableState>& v) { show(v); });
    }

private:
    enum class Shown { none, loading, error, empty, preview };

    void clear() {
        for (Gtk::Widget* child : get_children()) remove(*child);
    }

    void show(const platform::AsyncValue<PostableState>& value) {
        const PostableState* state = value.valueOrNull();
        std::vector<std::shared_ptr<const CaseModel>> cases;
        if (state)
            for (const PostablePtr& p : state->postables) {
                if (cases.size() >= 2) break;
                if (auto c = std::dynamic_pointer_cast<const CaseModel>(p)) cases.push_back(c);
            }
        const bool loading = (value.isLoading() && !state) || (cases.empty() && state && state->status == StateStatus::loading);
        const bool failed = !loading && cases.empty() &&
                            ((value.hasError() && !state) || (state && state->status == StateStatus::error));
        clear();
        if (loading) {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            a11y::setKey(*spinner, "postSignup.feedLoading");
            spinner->set_size_request(32, 32);
            spinner->set_halign(Gtk::ALIGN_CENTER);
            spinner->start();
            a11y::setName(*spinner, "Loading recent cases");
            pack_start(*spinner, Gtk::PACK_SHRINK);
        } else if (failed) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            a11y::setKey(*box, "postSignup.feedError");
            box->get_style_context()->add_class("post-signup-box");
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            row->pack_start(*Gtk::make_managed<MIcon>("error_outline", 20), Gtk::PACK_SHRINK);
            auto* text = postSignupText("We couldn't load recent cases. Check your connection and try again.");
            a11y::setLiveRegion(*text);
            row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
            box->pack_start(*row, Gtk::PACK_SHRINK);
            auto* retry = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Retry",
                .onPressed = [this] { platform::invalidate(container_, postableControllerProvider); },
                .variant = MButtonVariant::tertiary,
                .key = "postSignup.feedRetry"});
            retry->set_halign(Gtk::ALIGN_START);
            box->pack_start(*retry, Gtk::PACK_SHRINK);
            pack_start(*box, Gtk::PACK_SHRINK);
        } else if (cases.empty()) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            a11y::setKey(*box, "postSignup.emptyFeed");
            box->get_style_context()->add_class("post-signup-box");
            box->pack_start(*postSignupText("No cases in your feed yet. When colleagues share one, it shows up here."),
                            Gtk::PACK_SHRINK);
            auto* share = Gtk::make_managed<MButton>(MButton::Params{.label = "Share the first case",
                                                                     .onPressed = shareCase_,
                                                                     .variant = MButtonVariant::tertiary,
                                                                     .icon = std::string("add"),
                                                                     .key = "postSignup.emptyShareCase"});
            share->set_halign(Gtk::ALIGN_START);
            box->pack_start(*share, Gtk::PACK_SHRINK);
            pack_start(*box, Gtk::PACK_SHRINK);
        } else {
            auto* preview = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            a11y::setKey(*preview, "postSignup.feedPreview");
            preview->pack_start(*postSignupText("Here is what colleagues shared recently."), Gtk::PACK_SHRINK);
            for (const auto& c : cases) {
                platform::Router* router = router_;
                const std::string id = c->id();
                preview->pack_start(*Gtk::make_managed<CasePreviewCard>(container_, *c,
                                                                        [router, id] {
                                                                            if (!router) return;
                                                                            CaseDetailPageRoute route;
                                                                            route.caseId = id;
                                                                            route.push(*router).ignore();
                                                                        }),
                                    Gtk::PACK_SHRINK);
            }
            pack_start(*preview, Gtk::PACK_SHRINK);
        }
        show_all_children();
    }

    platform::ProviderContainer& container_;
    platform::Router* router_;
    std::function<void()> shareCase_;
};

}  // namespace

PostSignupWelcomePage::PostSignupWelcomePage(platform::ProviderContainer& container, platform::Router* router,
                                             std::string pageKey)
    : Glib::ObjectBase("QuorvanePostSignupWelcomePage"),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      router_(router) {
    a11y::setKey(*this, kName);
    get_style_context()->add_class("q-page");
    std::shared_ptr<platform::Preferences> prefs;
    platform::bestEffort("welcome preferences", [&] { prefs = platform::read(container_, sharedPreferencesProvider); });
    if (prefs) {
        record_ = PostSignupStore::pendingWelcome(*prefs);
        // Taken once: opening "/welcome" again later finds nothing and goes home.
        if (record_) {
            PostSignupStore::consumeWelcome(*prefs);
            PostSignupStore::consumeAboutYou(*prefs);
        }
    }
    if (!record_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
        platform::addPostFrameCallback(lifetime_.guard([this] { goHome(); }));
        show_all_children();
        return;
    }
    if (record_->joinedSpace()) screens_.push_back(Screen::joinedSpace);
    screens_.push_back(Screen::youreIn);
    const int count = static_cast<int>(screens_.size());
    for (int i = 0; i < count; ++i) {
        Gtk::Widget* screen = screens_[static_cast<std::size_t>(i)] == Screen::joinedSpace ? joinedSpaceScreen(i + 1, count)
                                                                                          : youreInScreen(i + 1, count);
        pager_.addScreen(*screen);
    }
    pack_start(pager_, Gtk::PACK_EXPAND_WIDGET);
    if (router_) {
        backScope_ = router_->backDispatcher().addPopScope(
            std::move(pageKey), [] { return false; }, lifetime_.guard([this] { back(); }));
    }
    show_all_children();
}

PostSignupWelcomePage::~PostSignupWelcomePage() { lifetime_.end(); }

void PostSignupWelcomePage::goHome() {
    if (router_) MainPageRoute{}.go(*router_);
}

void PostSignupWelcomePage::back() {
    if (index_ == 0) goHome();
    else showScreen(index_ - 1);
}

void PostSignupWelcomePage::showScreen(int index) {
    if (index < 0 || index >= screenCount() || index == index_) return;
    index_ = index;
    pager_.showScreen(index_, platform::read(container_, platform::reducedMotionProvider));
}

Gtk::Widget* PostSignupWelcomePage::joinedSpaceScreen(int step, int count) {
    const std::string spaceId = record_->spaceId.value_or("");
    const std::string fallback = record_->spaceName.value_or("your space");
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    top->set_halign(Gtk::ALIGN_CENTER);
    auto* headline = Gtk::make_managed<PostSignupHeadline>("You joined " + fallback);
    auto* lead = postSignupText("Cases shared in " + fallback + " now show up in your feed.");
    auto* matched = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* check = Gtk::make_managed<MIcon>("check_circle", 20);
    check->get_style_context()->add_class("post-signup-accent");
    matched->pack_start(*check, Gtk::PACK_SHRINK);
    matched->pack_start(*postSignupText("Matched from your invite", "post-signup-muted"), Gtk::PACK_SHRINK);
    auto* link = Gtk::make_managed<PostSignupLink>("Open " + fallback, [this, spaceId] {
        postSignupBreadcrumb("PostSignupOpenSpacePressed");
        if (!router_) return;
        SpaceDetailPageRoute route;
        route.spaceId = spaceId;
        route.go(*router_);
    });
    auto* screen = Gtk::make_managed<PostSignupScaffold>(
        std::vector<Gtk::Widget*>{top, headline, lead, matched},
        PostSignupPrimary{"Continue",
                          [this] {
                              postSignupBreadcrumb("PostSignupJoinedSpaceContinuePressed");
                              trackPostSignupStep(container_, "joined_space");
                              showScreen(index_ + 1);
                          },
                          "postSignup.continue"},
        link, std::nullopt, step, count);
    a11y::setKey(*screen, "postSignup.joinedSpace");
    // The space as the device knows it, else the invitation's name.
    platform::ProviderBinding::watch(
        *screen, container_, spaceByIdProvider(spaceId),
        [top, headline, lead, link, fallback](const std::optional<SpaceModel>& space) {
            const std::string known = space ? platform::asciiTrim(space->name) : "";
            const std::string name = known.empty() ? fallback : known;
            headline->set_text("You joined " + name);
            lead->set_text("Cases shared in " + name + " now show up in your feed.");
            link->set_label("Open " + name);
            for (Gtk::Widget* child : top->get_children()) top->remove(*child);
            if (space) {
                top->pack_start(*Gtk::make_managed<SpaceAvatar>(*space, 88), Gtk::PACK_SHRINK);
            } else {
                auto* initials = Gtk::make_managed<Gtk::Label>();
                initials->set_text(spaceInitials(name));
                initials->get_style_context()->add_class("post-signup-initials");
                a11y::setRole(*initials, ATK_ROLE_IMAGE);
                a11y::setName(*initials, name + " logo");
                top->pack_start(*initials, Gtk::PACK_SHRINK);
            }
            top->show_all_children();
        });
    return screen;
}

Gtk::Widget* PostSignupWelcomePage::youreInScreen(int step, int count) {
    auto shareCase = [this] {
        postSignupBreadcrumb("PostSignupShareCasePressed");
        trackPostSignupStep(container_, "youre_in");
        if (router_) CreateCasePageRoute{}.push(*router_).ignore();
    };
    auto* headline = Gtk::make_managed<PostSignupHeadline>(postSignupGreeting(std::nullopt));
    platform::ProviderBinding::watch(*headline, container_, currentUserProvider, [headline](const std::optional<UserModel>& me) {
        headline->set_text(postSignupGreeting(welcomeFirstName(me)));
    });
    auto* recent = Gtk::make_managed<RecentCasesSection>(container_, router_, shareCase);
    auto* link = Gtk::make_managed<PostSignupLink>("Share a case", shareCase, "postSignup.shareCase");
    std::optional<std::function<void()>> back;
    if (step > 1) back = [this] { showScreen(index_ - 1); };
    auto* screen = Gtk::make_managed<PostSignupScaffold>(
        std::vector<Gtk::Widget*>{headline, recent},
        PostSignupPrimary{"Open my feed",
                          [this] {
                              postSignupBreadcrumb("PostSignupOpenFeedPressed");
                              trackPostSignupStep(container_, "youre_in");
                              goHome();
                          },
                          "postSignup.openFeed"},
        link, back, step, count);
    a11y::setKey(*screen, "postSignup.youreIn");
    return screen;
}

Gtk::Widget* buildPostSignupWelcomePage(platform::RouteContext& ctx, const platform::RouterState& s) {
    return Gtk::make_managed<PostSignupWelcomePage>(ctx.container(), &ctx.router(), s.pageKey);
}

}  // namespace quorvane

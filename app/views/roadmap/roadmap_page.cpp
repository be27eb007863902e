#include "app/views/roadmap/roadmap_page.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>

#include <map>

#include "app/widgets/shared/widget_snack_bar_context.h"
#include "app/config/router/records/main.h"
#include "app/config/theme/theme_provider.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/core/errors/user_message.h"
#include "app/views/roadmap/providers/roadmap_providers.h"
#include "app/views/roadmap/widgets/changelog_section.h"
#include "app/views/roadmap/widgets/launcher_room.h"
#include "app/views/roadmap/widgets/public_page_bar.h"
#include "app/views/roadmap/widgets/roadmap_item_card.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/ui_styles.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

using platform::Future;
using VoteAction = std::function<void(const std::string&)>;

constexpr int kWideWidth = 550;

Gtk::Label* textLine(const std::string& text, const char* styleClass, bool centred = false) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_xalign(centred ? 0.5f : 0.0f);
    if (centred) label->set_justify(Gtk::JUSTIFY_CENTER);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Future<void> refreshBoth(std::shared_ptr<RoadmapItems> items, std::shared_ptr<ChangelogEntries> entries) {
    auto roadmap = items->refreshItems();
    auto changelog = entries->refreshEntries();
    co_await std::move(roadmap);
    co_await std::move(changelog);
}

// One section: its heading, its blurb and its cards. Only Shipped can close,
// and it starts closed; its cards are built when it opens.
class RoadmapSectionView : public Gtk::Box {
public:
    RoadmapSectionView(const RoadmapSection& section, bool first, bool signedIn, VoteAction vote,
                       std::function<void()> signIn)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
          shipped_(section.stage == RoadmapStage::shipped),
          expanded_(!shipped_),
          vote_(std::move(vote)),
          signIn_(std::move(signIn)) {
        set_name("roadmap-section-view-" + section.id());
        auto* heading = textLine(section.title(), "roadmap-heading");
        heading->set_name("roadmap-section-" + section.id());
        a11y::setRole(*heading, ATK_ROLE_HEADING);
        heading->set_margin_top(first ? 8 : 24);
        heading->set_margin_bottom(4);
        if (shipped_) {
            auto* toggle = Gtk::make_managed<Gtk::Button>();
            toggle->set_name("roadmap-section-toggle-" + section.id());
            toggle->set_relief(Gtk::RELIEF_NONE);
            toggle->get_style_context()->add_class("roadmap-flat");
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
            row->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
            chevron_ = Gtk::make_managed<MIcon>("expand_more", 24);
            chevron_->get_style_context()->add_class("roadmap-muted");
            row->pack_start(*chevron_, Gtk::PACK_SHRINK);
            toggle->add(*row);
            a11y::merge(*toggle, section.title());
            a11y::setExpanded(*toggle, false);
            toggle->signal_clicked().connect([this, toggle] {
                expanded_ = !expanded_;
                chevron_->setIcon(expanded_ ? "expand_less" : "expand_more");
                a11y::setExpanded(*toggle, expanded_);
                rebuildCards();
            });
            pack_start(*toggle, Gtk::PACK_SHRINK);
        } else {
            pack_start(*heading, Gtk::PACK_SHRINK);
        }
        auto* blurb = textLine(section.blurb(), "roadmap-muted");
        blurb->set_margin_bottom(8);
        pack_start(*blurb, Gtk::PACK_SHRINK);
        pack_start(cards_, Gtk::PACK_SHRINK);
        setSection(section, signedIn);
        show_all();
    }

    void setSection(const RoadmapSection& section, bool signedIn) {
        section_ = section;
        signedIn_ = signedIn;
        rebuildCards();
    }

private:
    void rebuildCards() {
        for (Gtk::Widget* child : cards_.get_children()) platform::discardChild(cards_, *child);
        if (!expanded_) return;
        for (const auto& item : section_.items) {
            const std::string id = item.id;
            cards_.pack_start(*Gtk::make_managed<RoadmapItemCard>(
                                  item, signedIn_, [this, id] { vote_(id); }, signIn_),
                              Gtk::PACK_SHRINK);
        }
        cards_.show_all();
    }

    bool shipped_;
    bool expanded_;
    bool signedIn_ = false;
    RoadmapSection section_;
    VoteAction vote_;
    std::function<void()> signIn_;
    MIcon* chevron_ = nullptr;
    Gtk::Box cards_{Gtk::ORIENTATION_VERTICAL, 0};
};

// The sections and the changelog in one scrolling list that can always be
// pulled. Jumps once to its end when asked, as soon as the changelog is there.
class RoadmapList : public Gtk::ScrolledWindow {
public:
    RoadmapList(bool jumpToChangelog, VoteAction vote, std::function<void()> signIn)
        : jumpAsked_(jumpToChangelog), vote_(std::move(vote)), signIn_(std::move(signIn)) {
        set_name("roadmap-list");
        set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        set_overlay_scrolling(true);
        column_.set_margin_start(16);
        column_.set_margin_end(16);
        column_.set_margin_top(8);
        keepLauncherRoom(*this, column_, 32);
        column_.pack_start(sectionsBox_, Gtk::PACK_SHRINK);
        column_.pack_end(changelog_, Gtk::PACK_SHRINK);
        auto* viewport = Gtk::make_managed<Gtk::Viewport>(get_hadjustment(), get_vadjustment());
        viewport->set_shadow_type(Gtk::SHADOW_NONE);
        viewport->add(column_);
        add(*viewport);
        show_all();
        if (jumpAsked_) {
            // The end is known only once the layout has given the list its
            // new height, which the adjustment announces.
            get_vadjustment()->signal_changed().connect(lifetime_.guard([this] { jumpToBottom(); }));
            scheduleJump();
        }
    }
    ~RoadmapList() override { lifetime_.end(); }

    void update(const std::vector<RoadmapSection>& sections, bool signedIn, const std::vector<ChangelogMonth>& months) {
        std::vector<std::string> ids;
        for (const auto& s : sections) ids.push_back(s.id());
        if (ids != order_) {
            for (Gtk::Widget* child : sectionsBox_.get_children()) sectionsBox_.remove(*child);
            std::map<std::string, std::unique_ptr<RoadmapSectionView>> kept;
            for (std::size_t i = 0; i < sections.size(); ++i) {
                auto found = views_.find(ids[i]);
                // The first section's heading has less space above it.
                const bool first = i == 0;
                if (found == views_.end() || (first != (order_.empty() || order_.front() == ids[i]))) {
                    kept[ids[i]] = std::make_unique<RoadmapSectionView>(sections[i], first, signedIn, vote_, signIn_);
                } else {
                    kept[ids[i]] = std::move(found->second);
                    kept[ids[i]]->setSection(sections[i], signedIn);
                }
                sectionsBox_.pack_start(*kept[ids[i]], Gtk::PACK_SHRINK);
            }
            views_ = std::move(kept);
            order_ = ids;
        } else {
            for (const auto& s : sections) views_[s.id()]->setSection(s, signedIn);
        }
        const bool hadMonths = changelog_.hasMonths();
        changelog_.setMonths(months);
        if (jumpAsked_ && !jumped_ && !hadMonths && changelog_.hasMonths()) scheduleJump();
    }

private:
    void scheduleJump() {
        platform::addPostFrameCallback(lifetime_.guard([this] { jumpToBottom(); }));
    }
    void jumpToBottom() {
        if (jumped_ || !changelog_.hasMonths()) return;
        // Not laid out with the changelog yet: the adjustment's change after
        // that layout calls again.
        if (!get_mapped() || get_allocated_height() <= 1) return;
        auto adjustment = get_vadjustment();
        int width = column_.get_allocated_width() + column_.get_margin_start() + column_.get_margin_end();
        int minimum = 0, natural = 0;
        column_.get_preferred_height_for_width(width, minimum, natural);
        if (adjustment->get_upper() + 0.5 < natural) return;
        adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
        jumped_ = true;
    }

    bool jumpAsked_;
    bool jumped_ = false;
    VoteAction vote_;
    std::function<void()> signIn_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box sectionsBox_{Gtk::ORIENTATION_VERTICAL, 0};
    ChangelogSection changelog_;
    std::vector<std::string> order_;
    std::map<std::string, std::unique_ptr<RoadmapSectionView>> views_;
    platform::WidgetLifetime lifetime_;
};

Gtk::Widget* errorState(const std::string& message, std::function<void()> retry) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_name("roadmap-error-state");
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<MIcon>("cloud_off_rounded", 56);
    icon->get_style_context()->add_class("roadmap-danger");
    column->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* heading = textLine("Couldn't load the roadmap", "roadmap-item-title", true);
    heading->set_margin_top(16);
    column->pack_start(*heading, Gtk::PACK_SHRINK);
    auto* text = textLine(message, "roadmap-muted", true);
    text->set_name("roadmap-error-message");
    text->set_margin_top(8);
    column->pack_start(*text, Gtk::PACK_SHRINK);
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("roadmap-retry");
    button->get_style_context()->add_class("roadmap-retry");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(*Gtk::make_managed<MIcon>("refresh", 18), Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<Gtk::Label>("Try again"), Gtk::PACK_SHRINK);
    button->add(*row);
    a11y::merge(*button, "Try again");
    button->set_halign(Gtk::ALIGN_CENTER);
    button->set_margin_top(20);
    button->signal_clicked().connect(std::move(retry));
    column->pack_start(*button, Gtk::PACK_SHRINK);
    return column;
}

}  // namespace

struct RoadmapPage::Impl {
    enum class Shown { none, loading, error, empty, list };
    platform::ProviderContainer& container;
    bool jumpToChangelog = false;
    Gtk::Box bar{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Box body{Gtk::ORIENTATION_VERTICAL, 0};
    Shown shown = Shown::none;
    std::string shownError;
    RoadmapList* list = nullptr;
    std::optional<bool> barSignedIn;
    std::optional<bool> barWide;
    bool wide = true;

    explicit Impl(platform::ProviderContainer& c) : container(c) {}
};

RoadmapPage::RoadmapPage(platform::ProviderContainer& container, std::optional<std::string> section)
    : Glib::ObjectBase("QuorvaneRoadmapPage"),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      impl_(std::make_unique<Impl>(container)) {
    ensurePublicPageStyles();
    set_name("roadmap-page");
    platform::ProviderScope::attach(*this, container);
    impl_->jumpToChangelog = section == "changelog";
    impl_->bar.get_style_context()->add_class("public-app-bar");
    impl_->bar.set_name("roadmap-app-bar");
    pack_start(impl_->bar, Gtk::PACK_SHRINK);
    pack_start(impl_->body, Gtk::PACK_EXPAND_WIDGET);

    auto rebuildBar = [this] {
        const bool signedIn = platform::read(impl_->container, roadmapViewerSignedInProvider);
        if (impl_->barSignedIn == signedIn && (!signedIn || impl_->barWide == impl_->wide)) return;
        impl_->barSignedIn = signedIn;
        impl_->barWide = impl_->wide;
        Gtk::Box& bar = impl_->bar;
        for (Gtk::Widget* child : bar.get_children()) platform::discardChild(bar, *child);
        auto* title = Gtk::make_managed<Gtk::Label>("Roadmap");
        title->get_style_context()->add_class("public-app-bar-title");
        if (signedIn) {
            if (impl_->wide) {
                title->set_margin_start(24);
                bar.pack_start(*title, Gtk::PACK_SHRINK);
            } else {
                bar.pack_start(*Gtk::make_managed<AppBackLeading>("/", "arrow_back", "Back"), Gtk::PACK_SHRINK);
                bar.set_center_widget(*title);
            }
        } else {
            bar.pack_start(*Gtk::make_managed<AppBackLeading>("/login", "close", "Close"), Gtk::PACK_SHRINK);
            const bool dark = platform::read(impl_->container, currentThemeBrightnessProvider) == Brightness::dark;
            packSignedOutBarEnds(bar, dark, "roadmap-sign-in", [this] { _goToSignIn(); });
        }
        bar.show_all();
    };

    auto refreshBody = [this] {
        auto& c = impl_->container;
        const auto items = platform::read(c, roadmapItemsProvider);
        const auto months = platform::read(c, changelogMonthsProvider);
        const bool signedIn = platform::read(c, roadmapViewerSignedInProvider);
        Impl::Shown next = items.when([&](const auto& list) {
            return list.empty() && months.empty() ? Impl::Shown::empty : Impl::Shown::list; },
            [](std::exception_ptr) { return Impl::Shown::error; }, [] { return Impl::Shown::loading; });
        std::string message;
        if (next == Impl::Shown::error)
            message = userMessageFor(items.error(), "Couldn't load the roadmap. Please try again.");
        if (next == impl_->shown && (next != Impl::Shown::error || message == impl_->shownError)) {
            if (next == Impl::Shown::list)
                impl_->list->update(platform::read(c, roadmapSectionsProvider), signedIn, months);
            return;
        }
        impl_->shown = next;
        impl_->shownError = message;
        impl_->list = nullptr;
        Gtk::Box& body = impl_->body;
        for (Gtk::Widget* child : body.get_children()) platform::discardChild(body, *child);
        auto refresh = [this]() {
            return refreshBoth(platform::notifier(impl_->container, roadmapItemsProvider),
                               platform::notifier(impl_->container, changelogEntriesProvider));
        };
        Gtk::ScrolledWindow* scrolled = nullptr;
        switch (next) {
            case Impl::Shown::none:
            case Impl::Shown::loading: {
                auto* spinner = Gtk::make_managed<Gtk::Spinner>();
                spinner->set_name("roadmap-loading");
                a11y::setName(*spinner, "Loading");
                spinner->set_size_request(32, 32);
                spinner->set_halign(Gtk::ALIGN_CENTER);
                spinner->set_valign(Gtk::ALIGN_CENTER);
                spinner->start();
                body.pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
                break;
            }
            case Impl::Shown::error:
                scrolled = &platform::makeCenteredScrollable(*errorState(message, [this] {
                    platform::notifier(impl_->container, roadmapItemsProvider)->refreshItems().ignore();
                }));
                break;
            case Impl::Shown::empty: {
                MEmptyState::Params params;
                params.title = "Roadmap coming soon";
                params.message = "We're still writing this down. Check back shortly.";
                params.icon = "map_outlined";
                params.iconSize = 56;
                params.compact = true;
                params.padding = EdgeInsets::all(0);
                auto* empty = Gtk::make_managed<MEmptyState>(params);
                empty->set_name("roadmap-empty");
                scrolled = &platform::makeCenteredScrollable(*empty);
                break;
            }
            case Impl::Shown::list:
                impl_->list = Gtk::make_managed<RoadmapList>(
                    impl_->jumpToChangelog, [this](const std::string& id) { _vote(id); }, [this] { _goToSignIn(); });
                impl_->list->update(platform::read(c, roadmapSectionsProvider), signedIn, months);
                scrolled = impl_->list;
                break;
        }
        if (scrolled) {
            auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scrolled, refresh);
            pull->set_name("roadmap-refresh");
            body.pack_start(*pull, Gtk::PACK_EXPAND_WIDGET);
        }
        body.show_all();
    };

    auto token = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, roadmapViewerSignedInProvider,
                                     [rebuildBar, token](bool) { if (token) rebuildBar(); });
    platform::ProviderBinding::watch(*this, container, currentThemeBrightnessProvider, [this, rebuildBar, token](auto) {
        if (!token) return;
        impl_->barSignedIn.reset();
        rebuildBar();
    });
    platform::ProviderBinding::watch(*this, container, roadmapItemsProvider,
                                     [refreshBody, token](const auto&) { if (token) refreshBody(); });
    platform::ProviderBinding::watch(*this, container, changelogMonthsProvider,
                                     [refreshBody, token](const auto&) { if (token) refreshBody(); });
    platform::ProviderBinding::watch(*this, container, roadmapSectionsProvider,
                                     [refreshBody, token](const auto&) { if (token) refreshBody(); });
    sizeChanged_ = rebuildBar;
    show_all();
}

RoadmapPage::~RoadmapPage() { lifetime_.end(); }

void RoadmapPage::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    // The window's width decides, as it decides the navigation shell's rail.
    Gtk::Widget* window = get_toplevel();
    const int width = window && window->get_is_toplevel() ? window->get_allocated_width() : allocation.get_width();
    const bool wide = width >= kWideWidth;
    if (wide == impl_->wide) return;
    impl_->wide = wide;
    // Not while GTK lays out: the bar's children change.
    platform::EventLoop::current().post(lifetime_.guard([this] {
        if (sizeChanged_) sizeChanged_();
    }));
}

void RoadmapPage::open(platform::Router& router) { RoadmapPageRoute{}.push(router).ignore(); }

void RoadmapPage::_vote(const std::string& itemId) {
    // The messenger of the tap, for an answer that comes after the page went.
    platform::WidgetWatch host;
    if (auto* h = platform::SnackbarHost::of(*this)) host = platform::WidgetWatch(*h);
    auto toggling = platform::notifier(impl_->container, roadmapItemsProvider)->toggleVote(itemId);
    platform::WidgetWatch page(*this);
    toggling.onResult([page, host](const std::optional<std::string>* text, std::exception_ptr) {
        if (!text || !*text) return;
        Gtk::Widget* where = page.mounted() ? page.get() : host.get();
        // Either way the text passes the check for technical words.
        if (where) SnackBarMessenger::showError(WidgetSnackBarContext(*where), **text);
    });
}

void RoadmapPage::_goToSignIn() { goToSignInReturningTo(*this, RoadmapPageRoute{}.location()); }

Gtk::Widget* buildRoadmapPage(platform::RouteContext& ctx, const platform::RouterState& s) {
    return Gtk::make_managed<RoadmapPage>(ctx.container(), s.queryParameter("section"));
}

}  // namespace quorvane

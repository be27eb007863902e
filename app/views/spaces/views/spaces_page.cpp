#include "app/views/spaces/views/spaces_page.h"

#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/providers/user/current_uid_provider.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/views/spaces/utils/space_expansion_store.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "app/views/spaces/views/request_space_dialog.h"
#include "app/views/spaces/widgets/sample_spaces.h"
#include "app/views/spaces/widgets/space_tree_rows.h"
#include "app/views/spaces/widgets/spaces_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "app/widgets/shared/state_views.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

constexpr int kListInset = 12;

Gtk::Label* pageText(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

void openRequestDialog(Gtk::Widget& from) { showRequestSpaceDialog(from).ignore(); }

// Layered circles with a big icon and two small ones at opposite corners.
class SpacesIllustration : public Gtk::Overlay {
public:
    SpacesIllustration(const char* icon, const char* cornerA, const char* cornerB) {
        set_size_request(160, 160);
        set_halign(Gtk::ALIGN_CENTER);
        a11y::exclude(*this);
        auto* circles = Gtk::make_managed<Gtk::DrawingArea>();
        circles->set_size_request(160, 160);
        circles->signal_draw().connect([circles](const Cairo::RefPtr<Cairo::Context>& cr) {
            Gdk::RGBA p;
            if (!circles->get_style_context()->lookup_color("primary", p)) p.set_rgba(0.2, 0.4, 0.8, 1);
            const double cx = circles->get_allocated_width() / 2.0, cy = circles->get_allocated_height() / 2.0;
            for (const auto& [r, a] : {std::pair{70.0, 0.08}, std::pair{50.0, 0.15}}) {
                cr->arc(cx, cy, r, 0, 2 * M_PI);
                cr->set_source_rgba(p.get_red(), p.get_green(), p.get_blue(), a);
                cr->fill();
            }
            for (const auto& [x, y] : {std::pair{cx + 54, cy - 54}, std::pair{cx - 54, cy + 54}}) {
                cr->arc(x, y, 16, 0, 2 * M_PI);
                cr->set_source_rgba(p.get_red(), p.get_green(), p.get_blue(), 0.15);
                cr->fill();
            }
            return false;
        });
        add(*circles);
        auto* big = Gtk::make_managed<MIcon>(icon, 48);
        big->get_style_context()->add_class("spaces-primary");
        big->set_halign(Gtk::ALIGN_CENTER);
        big->set_valign(Gtk::ALIGN_CENTER);
        add_overlay(*big);
        auto* a = Gtk::make_managed<MIcon>(cornerA, 18);
        a->get_style_context()->add_class("spaces-primary");
        a->set_halign(Gtk::ALIGN_CENTER);
        a->set_valign(Gtk::ALIGN_CENTER);
        a->set_margin_start(108);
        a->set_margin_bottom(108);
        add_overlay(*a);
        auto* b = Gtk::make_managed<MIcon>(cornerB, 14);
        b->get_style_context()->add_class("spaces-primary");
        b->set_halign(Gtk::ALIGN_CENTER);
        b->set_valign(Gtk::ALIGN_CENTER);
        b->set_margin_end(108);
        b->set_margin_top(108);
        add_overlay(*b);
    }
};

class FooterCard : public MTappable {
public:
    FooterCard() : MTappable("RequestSpaceFooter") {
        set_name("request-space-footer");
        get_style_context()->add_class("spaces-footer");
        setCornerRadius(12);
        set_margin_top(8);
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        auto* icon = Gtk::make_managed<MIcon>("business", 22);
        icon->get_style_context()->add_class("spaces-tinted-circle");
        icon->set_size_request(40, 40);
        line->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->pack_start(*pageText("Don't see your organization?", "spaces-row-title"), Gtk::PACK_SHRINK);
        texts->pack_start(*pageText("Request a space for your school, practice, or study club. We'll set it up.",
                                    "spaces-muted"),
                          Gtk::PACK_SHRINK);
        line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        line->pack_end(*Gtk::make_managed<MIcon>("arrow_forward", 20), Gtk::PACK_SHRINK);
        // The surface draws no padding of its own.
        line->set_margin_start(14);
        line->set_margin_end(14);
        line->set_margin_top(14);
        line->set_margin_bottom(14);
        add(*line);
        a11y::setRole(*this, ATK_ROLE_PUSH_BUTTON);
        a11y::setName(*this, "Don't see your organization? Request a space");
        setOnTap([this] { openRequestDialog(*this); });
    }
};

Gtk::Widget* categoryBlock(const CategorySection& section, bool discoverMode, const std::string& memberId,
                           const std::shared_ptr<SpaceExpansionStore>& store) {
    auto* block = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    const std::string key = section.templateId.value_or("other");
    block->set_name("space-category-" + key);
    auto* header = pageText(categoryHeaderText(section), "spaces-category-header");
    header->set_name("space-category-header-" + key);
    header->set_margin_top(6);
    a11y::setRole(*header, ATK_ROLE_HEADING);
    block->pack_start(*header, Gtk::PACK_SHRINK);
    for (const SpaceTreeGroup& g : section.groups)
        block->pack_start(*Gtk::make_managed<OrgRow>(g, discoverMode, memberId, store), Gtk::PACK_SHRINK);
    return block;
}

Gtk::Widget* shimmerList() {
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_name("spaces-shimmer");
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    column->set_border_width(kListInset);
    for (int i = 0; i < 5; ++i) column->pack_start(*Gtk::make_managed<UserShimmerTile>(), Gtk::PACK_SHRINK);
    scrolled->add(*column);
    return scrolled;
}

std::string memberIdOf(platform::ProviderContainer* c) {
    if (!c) return {};
    const auto uid = platform::read(*c, currentUIDAsyncProvider);
    return uid.valueOrNull() ? *uid.valueOrNull() : std::string();
}

std::shared_ptr<SpaceExpansionStore> expansionStoreOf(platform::ProviderContainer* c) {
    return c ? platform::read(*c, spaceExpansionStoreProvider) : nullptr;
}

}  // namespace

std::string categoryHeaderText(const CategorySection& section) {
    const Glib::ustring text = pluralizeCategoryLabel(section.label) + " \u00b7 " + std::to_string(section.orgCount());
    return text.uppercase();
}

int spaceListSideInset(int width, std::optional<int> maxWidth) {
    if (!maxWidth) return kListInset;
    return std::max(kListInset, (width - *maxWidth) / 2);
}

std::string mySpacesHeroMessage(bool hasSamples) {
    std::string text = "A space is where a school, practice or study club shares cases and keeps its work in one place.";
    if (hasSamples) text += " Try a sample first.";
    return text;
}

SpacesEmptyState::SpacesEmptyState(SpacesEmptyStateType type) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    const bool mine = type == SpacesEmptyStateType::mySpaces;
    set_name(mine ? "spaces-empty-my" : "spaces-empty-discover");
    const char* tail = "Need a space for your school, DSO, or clinic? Request one and we'll set it up.";
    EmptyViewWithAction::Params p;
    p.title = mine ? "Welcome to Spaces!" : "New Spaces Coming Soon!";
    p.message = std::string(mine ? "Spaces are collaborative communities where dental professionals share cases, "
                                   "discuss treatments, and learn together."
                                 : "We're working hard to bring you amazing dental communities.") +
                "\n\n" + tail;
    p.primaryLabel = "Request a Space";
    p.primaryIcon = "add";
    p.onPrimary = [this] { openRequestDialog(*this); };
    if (mine) {
        p.secondaryLabel = "Learn More";
        p.onSecondary = [this] {
            if (platform::Router* r = platform::routerOf(*this)) r->push("/help/guide?section=spaces").ignore();
        };
    }
    p.illustration = mine ? Gtk::make_managed<SpacesIllustration>("groups", "add", "chat_bubble")
                          : Gtk::make_managed<SpacesIllustration>("explore", "rocket_launch", "search");
    pack_start(*Gtk::make_managed<EmptyViewWithAction>(std::move(p)), Gtk::PACK_EXPAND_WIDGET);
}

SpaceTreeListView::SpaceTreeListView(Params params) : params_(std::move(params)) {
    ensureSpacesStyles();
    set_name("space-tree-list");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* viewport = Gtk::make_managed<Gtk::Viewport>(get_hadjustment(), get_vadjustment());
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
    if (params_.sections.empty() && params_.leading.empty() && params_.trailing.empty()) {
        empty_ = true;
        // Fills the tab, so a pull still refreshes it.
        column_.set_valign(Gtk::ALIGN_FILL);
        column_.set_vexpand(true);
        auto* state = Gtk::make_managed<SpacesEmptyState>(params_.emptyState);
        state->set_vexpand(true);
        state->set_valign(Gtk::ALIGN_CENTER);
        column_.pack_start(*state, Gtk::PACK_EXPAND_WIDGET);
        column_.set_border_width(24);
        viewport->add(column_);
        add(*viewport);
        show_all();
        return;
    }
    column_.set_margin_top(kListInset);
    column_.set_margin_start(kListInset);
    column_.set_margin_end(kListInset);
    column_.set_margin_bottom(kListInset);
    for (Gtk::Widget* w : params_.leading) column_.pack_start(*w, Gtk::PACK_SHRINK);
    auto* sections = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
    column_.pack_start(*sections, Gtk::PACK_SHRINK);
    for (Gtk::Widget* w : params_.trailing) column_.pack_start(*w, Gtk::PACK_SHRINK);
    footer_ = params_.showRequestFooter.value_or(!params_.discoverMode);
    if (footer_) column_.pack_start(*Gtk::make_managed<FooterCard>(), Gtk::PACK_SHRINK);
    viewport->add(column_);
    add(*viewport);
    show_all();
    // The rows need the member and the row memory of the scope.
    whenInSpacesScope(*this, [this, sections](platform::ProviderContainer& c) {
        const std::string member = memberIdOf(&c);
        const auto store = expansionStoreOf(&c);
        for (const CategorySection& s : params_.sections)
            sections->pack_start(*categoryBlock(s, params_.discoverMode, member, store), Gtk::PACK_SHRINK);
        sections->show_all();
    });
    signal_size_allocate().connect([this](Gtk::Allocation&) { fitInsets(); });
}

SpaceTreeListView::~SpaceTreeListView() { lifetime_.end(); }

void SpaceTreeListView::fitInsets() {
    const int side = spaceListSideInset(get_allocated_width(), params_.maxContentWidth);
    // The rows end short of the floating launcher's button where it floats beside them.
    const int end = std::max(side, FloatingLauncher::clearanceBeside(*this));
    const int bottom = std::max(kListInset, static_cast<int>(std::ceil(FloatingLauncher::shellListBottomPadding(*this))));
    if (side == column_.get_margin_start() && end == column_.get_margin_end() && bottom == column_.get_margin_bottom())
        return;
    // Not inside the allocation that told the size.
    Glib::signal_idle().connect_once([this, side, end, bottom, alive = lifetime_.token()] {
        if (!alive) return;
        column_.set_margin_start(side);
        column_.set_margin_end(end);
        column_.set_margin_bottom(bottom);
    });
}

Gtk::Widget* makeMySpacesList(const MySpacesLayout& layout, Gtk::Widget& context) {
    const bool real = !layout.sections.empty();
    const bool samples = !layout.allDemos.empty();
    SpaceTreeListView::Params p;
    p.sections = layout.sections;
    p.emptyState = SpacesEmptyStateType::mySpaces;
    p.discoverMode = false;
    if (real) {
        auto* title = pageText("Your spaces", "spaces-title");
        title->set_name("your-spaces-title");
        a11y::setRole(*title, ATK_ROLE_HEADING);
        p.leading.push_back(title);
    } else {
        auto* hero = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        hero->set_name("my-spaces-hero");
        auto* heading = pageText("Your spaces will live here", "spaces-title");
        a11y::setRole(*heading, ATK_ROLE_HEADING);
        hero->pack_start(*heading, Gtk::PACK_SHRINK);
        auto* message = pageText(mySpacesHeroMessage(samples), "spaces-muted");
        message->set_name("my-spaces-hero-message");
        hero->pack_start(*message, Gtk::PACK_SHRINK);
        p.leading.push_back(hero);
    }
    if (samples) {
        platform::ProviderContainer* c = platform::ProviderScope::of(context);
        p.trailing.push_back(Gtk::make_managed<SampleSpacesSection>(layout, !real, expansionStoreOf(c)));
    }
    p.showRequestFooter = real;
    p.maxContentWidth = kMySpacesMaxWidth;
    return Gtk::make_managed<SpaceTreeListView>(std::move(p));
}

// ---------------------------------------------------------------------------

namespace {

// Puts the list back at the offset once it has its first real height.
void keepSpacesScrollOffset(Gtk::ScrolledWindow& scrolled, double offset) {
    Glib::RefPtr<Gtk::Adjustment> adjustment = scrolled.get_vadjustment();
    auto connection = std::make_shared<sigc::connection>();
    *connection = adjustment->signal_changed().connect([adjustment, offset, connection] {
        if (adjustment->get_page_size() <= 0) return;
        adjustment->set_value(offset);
        connection->disconnect();
    });
}

}  // namespace

SpacesTabView::SpacesTabView(Kind kind) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), kind_(kind) {
    ensureSpacesStyles();
    set_name(kind == Kind::mine ? "my-spaces-view" : "discover-spaces-view");
    set_vexpand(true);
    whenInSpacesScope(*this, [this](platform::ProviderContainer& c) { bind(c); });
}

SpacesTabView::~SpacesTabView() { lifetime_.end(); }

void SpacesTabView::show(Gtk::ScrolledWindow& scrolled, std::string state) {
    // Leaving the list for the shimmer remembers where the member was.
    if (state_ == "data" && state == "loading" && scrolled_) keptOffset_ = scrolled_->get_vadjustment()->get_value();
    if (pull_) platform::discardChild(*this, *pull_);
    scrolled_ = &scrolled;
    state_ = std::move(state);
    pull_ = Gtk::make_managed<platform::PullToRefresh>(scrolled, [this, alive = lifetime_.token()] {
        if (!alive) return platform::makeReadyFuture();
        return refresh();
    });
    pack_start(*pull_, Gtk::PACK_EXPAND_WIDGET);
    pull_->show_all();
}

void SpacesTabView::bind(platform::ProviderContainer& container) {
    container_ = &container;
    const bool mine = kind_ == Kind::mine;
    auto onTree = [this, mine](const auto& value) {
        // A reload keeps what is shown: rebuilding would drop a badge whose
        // join is still answering.
        if (value.isReloading()) return;
        if (const auto* data = value.hasError() ? nullptr : value.valueOrNull()) {
            Gtk::Widget* list = nullptr;
            if constexpr (std::is_same_v<std::decay_t<decltype(*data)>, std::vector<SpaceTreeGroup>>) {
                list = makeMySpacesList(buildMySpacesLayout(*data), *this);
            } else {
                SpaceTreeListView::Params p;
                p.sections = *data;
                p.emptyState = SpacesEmptyStateType::discover;
                p.discoverMode = true;
                list = Gtk::make_managed<SpaceTreeListView>(std::move(p));
            }
            (void)mine;
            // A new answer (after a join, say) keeps the member's place.
            const double offset = state_ == "data" && scrolled_ ? scrolled_->get_vadjustment()->get_value() : keptOffset_;
            keptOffset_ = 0;
            auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(list);
            show(*scrolled, "data");
            if (offset > 0) keepSpacesScrollOffset(*scrolled, offset);
            return;
        }
        if (value.hasError()) {
            if (state_ == "error" && shownError_ == value.error()) return;
            shownError_ = value.error();
            auto* state = Gtk::make_managed<ErrorStateView>(ErrorStateView::Params{
                .title = mine ? kMySpacesLoadFailed : kDiscoverLoadFailed,
                .error = value.error(),
                .onRetry = [this, alive = lifetime_.token()] {
                    if (alive) refresh().ignore();
                }});
            state->set_name("spaces-error-state");
            show(platform::makeCenteredScrollable(*state), "error");
            return;
        }
        if (state_ == "loading") return;
        show(*dynamic_cast<Gtk::ScrolledWindow*>(shimmerList()), "loading");
    };
    if (mine) platform::ProviderBinding::watch(*this, container, mySpaceTreeProvider, onTree);
    else platform::ProviderBinding::watch(*this, container, discoverCategorizedSpaceTreeProvider, onTree);
}

platform::Future<void> SpacesTabView::refresh() {
    platform::ProviderContainer* c = container_;
    if (!c) co_return;
    std::exception_ptr swallowed;
    try {
        if (kind_ == Kind::mine) {
            platform::invalidateFamily(*c, userSpacesProvider);
            platform::invalidate(*c, mySpaceTreeProvider);
            auto next = platform::readFuture(*c, mySpaceTreeProvider);
            auto tree = co_await std::move(next);
            (void)tree;
        } else {
            platform::invalidate(*c, discoverSpaceTreeProvider);
            platform::invalidate(*c, discoverCategorizedSpaceTreeProvider);
            auto next = platform::readFuture(*c, discoverCategorizedSpaceTreeProvider);
            auto sections = co_await std::move(next);
            (void)sections;
        }
    } catch (...) {
        // The watched state shows the failure; the pull only stops.
        swallowed = std::current_exception();
    }
}

// ---------------------------------------------------------------------------

SpacesPage::SpacesPage() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureSpacesStyles();
    set_name("spaces-page");
    get_style_context()->add_class("spaces-page");
    CTabBar::Params p;
    p.tabs = {CTab{.text = std::string("My"), .key = "spaces-tab-my"},
              CTab{.text = std::string("Discover"), .key = "spaces-tab-discover"}};
    p.isScrollable = false;
    p.onSelected = [this](std::size_t index) { showTab(index); };
    tabs_ = Gtk::make_managed<CTabBar>(std::move(p));
    pack_start(*tabs_, Gtk::PACK_SHRINK);
    body_.set_vexpand(true);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    showTab(0);
}

SpacesPage::~SpacesPage() = default;

void SpacesPage::showTab(std::size_t index) {
    if (view_) platform::discardChild(body_, *view_);
    if (index == 0) view_ = Gtk::make_managed<MySpacesView>();
    else view_ = Gtk::make_managed<DiscoverSpacesView>();
    body_.pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
    view_->show_all();
}

}  // namespace quorvane

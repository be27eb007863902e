#include "app/views/help/help_pages.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/viewport.h>

#include "app/config/router/records/help.h"
#include "app/config/router/records/main.h"
#include "app/config/theme/theme_provider.h"
#include "app/utils/unicode_text.h"
#include "app/views/help/help_article_view.h"
#include "app/views/help/help_search_field.h"
#include "app/views/roadmap/providers/roadmap_providers.h"
#include "app/views/roadmap/widgets/launcher_room.h"
#include "app/views/roadmap/widgets/public_page_bar.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"
#include "platform/router/uri.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/scroll_into_view.h"
#include "platform/ui/ui_styles.h"
#include <gtkmm/bin.h>

#include "platform/state/providers.h"

namespace quorvane {

namespace {

constexpr auto kDebounce = std::chrono::milliseconds(200);
const char* const kStartHere[] = {"create-an-account", "signing-in", "create-a-case", "faq-invite-expired"};

Gtk::Label* textOf(const std::string& text, const char* styleClass = nullptr, bool centred = false) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_xalign(centred ? 0.5f : 0.0f);
    if (centred) label->set_justify(Gtk::JUSTIFY_CENTER);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

void clear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

void scrollable(Gtk::ScrolledWindow& scrolled, Gtk::Box& content) {
    scrolled.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    content.set_margin_start(16);
    content.set_margin_end(16);
    keepLauncherRoom(scrolled, content, 32);
    auto* viewport = Gtk::make_managed<Gtk::Viewport>(scrolled.get_hadjustment(), scrolled.get_vadjustment());
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
    viewport->add(content);
    scrolled.add(*viewport);
}

void ensureHelpPageStyles() {
    static bool installed = false;
    if (installed) return;
    installed = platform::addStylesAboveTheme(
        ".help-heading { font-size: 22px; font-weight: 700; }\n"
        ".help-label { font-size: 11px; font-weight: 700; letter-spacing: 1px; color: @on_surface_variant; }\n"
        ".help-door-icon { background-color: @primary_container; border-radius: 22px; min-width: 44px; "
        "min-height: 44px; }\n"
        ".help-door-icon .m-icon { color: @on_primary_container; }\n"
        ".help-contact { background-color: @surface_container_high; border-radius: 16px; }\n");
}

// Section title as a small spaced-out label over a closed card, per hit.
void addResults(Gtk::Box& into, const std::vector<HelpSearchResult>& hits) {
    for (const auto& hit : hits) {
        std::string upper = text::toUpper(hit.section->title);
        auto* label = textOf(upper, "help-label");
        label->set_margin_top(12);
        into.pack_start(*label, Gtk::PACK_SHRINK);
        into.pack_start(*Gtk::make_managed<HelpArticleView>(*hit.article, false), Gtk::PACK_SHRINK);
    }
}

Gtk::Widget* noMatch(const std::string& query) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_margin_top(48);
    column->set_halign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<MIcon>("search_off", 40);
    column->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* line = textOf("Nothing here matches \"" + text::trim(query) + "\"", "help-article-title", true);
    line->set_name("help-search-empty");
    column->pack_start(*line, Gtk::PACK_SHRINK);
    column->pack_start(*textOf("Try a different word, or email " + HelpContent::supportEmail() +
                                   " and a person will answer.",
                               "help-muted", true),
                       Gtk::PACK_SHRINK);
    return column;
}

Gtk::Widget* doorCard(const std::string& key, const std::string& icon, const std::string& title,
                      const std::string& description, std::function<void()> onTap) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 14);
    auto* tint = Gtk::make_managed<Gtk::EventBox>();
    tint->set_visible_window(true);
    tint->get_style_context()->add_class("help-door-icon");
    tint->set_valign(Gtk::ALIGN_CENTER);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 24);
    glyph->set_margin_start(10);
    glyph->set_margin_end(10);
    glyph->set_margin_top(10);
    glyph->set_margin_bottom(10);
    tint->add(*glyph);
    row->pack_start(*tint, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    text->pack_start(*textOf(title, "help-article-title"), Gtk::PACK_SHRINK);
    text->pack_start(*textOf(description, "help-muted"), Gtk::PACK_SHRINK);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 24);
    chevron->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*chevron, Gtk::PACK_SHRINK);
    auto* card =
        Gtk::make_managed<MCard>(MCard::Params{.child = row, .onTap = std::move(onTap), .semanticLabel = title});
    card->set_name(key);
    card->set_margin_bottom(12);
    return card;
}

Gtk::Widget* contactCard() {
    auto* box = Gtk::make_managed<Gtk::EventBox>();
    box->set_visible_window(true);
    box->get_style_context()->add_class("help-contact");
    box->set_name("help-contact-card");
    box->set_margin_top(24);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(16);
    column->set_margin_bottom(16);
    column->pack_start(*textOf("Still stuck?", "help-article-title"), Gtk::PACK_SHRINK);
    column->pack_start(
        *textOf("If you are signed in, tap the round button in the bottom-right corner and choose \"Report a bug\". "
                "That is the fastest way to reach us, because it sends the context with your report. Otherwise "
                "email " +
                HelpContent::supportEmail() + "."),
        Gtk::PACK_SHRINK);
    box->add(*column);
    return box;
}

// The body at the top centre, at most 720 wide and as tall as the space.
class HelpBodyBin : public Gtk::Bin {
public:
    static constexpr int kMaxWidth = 720;

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* child = get_child()) child->get_preferred_width(minimum, natural);
        natural = std::min(std::max(natural, minimum), kMaxWidth);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* child = get_child()) child->get_preferred_height(minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        Gtk::Widget* child = get_child();
        if (!child || !child->get_visible()) return;
        Gtk::Allocation inner = allocation;
        const int width = std::min(allocation.get_width(), kMaxWidth);
        inner.set_x(allocation.get_x() + (allocation.get_width() - width) / 2);
        inner.set_width(width);
        child->size_allocate(inner);
    }
};

std::string pathWith(const char* path, const std::optional<std::string>& anchor) {
    if (!anchor || anchor->empty()) return path;
    return std::string(path) + "?section=" + platform::encodeComponent(*anchor);
}

}  // namespace

std::string helpResultCount(std::size_t n) { return n == 1 ? "1 result" : std::to_string(n) + " results"; }

// -- frame ----------------------------------------------------------------------

HelpScaffold::HelpScaffold(platform::ProviderContainer& container, std::string title, Gtk::Widget& body,
                           std::string location, std::optional<std::string> backLocation)
    : Glib::ObjectBase("QuorvaneHelpScaffold"),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      title_(std::move(title)),
      location_(std::move(location)),
      back_(std::move(backLocation)) {
    ensurePublicPageStyles();
    ensureHelpPageStyles();
    set_name("help-scaffold");
    platform::ProviderScope::attach(*this, container);
    bar_.get_style_context()->add_class("public-app-bar");
    bar_.set_name("help-app-bar");
    pack_start(bar_, Gtk::PACK_SHRINK);
    auto* width = Gtk::make_managed<HelpBodyBin>();
    width->add(body);
    width->set_vexpand(true);
    pack_start(*width, Gtk::PACK_EXPAND_WIDGET);
    platform::ProviderBinding::watch(*this, container, roadmapViewerSignedInProvider,
                                     [this](bool signedIn) { rebuildBar(signedIn); });
    show_all();
}

void HelpScaffold::rebuildBar(bool signedIn) {
    clear(bar_);
    if (signedIn) {
        bar_.pack_start(*Gtk::make_managed<AppBackLeading>(back_.value_or("/"), "arrow_back", "Back"),
                        Gtk::PACK_SHRINK);
        auto* title = textOf(title_, "public-app-bar-title");
        title->set_margin_start(8);
        title->set_name("help-title");
        bar_.pack_start(*title, Gtk::PACK_SHRINK);
    } else {
        if (back_)
            bar_.pack_start(*Gtk::make_managed<AppBackLeading>(*back_, "arrow_back", "Back"), Gtk::PACK_SHRINK);
        else
            bar_.pack_start(*Gtk::make_managed<AppBackLeading>("/login", "close", "Close"), Gtk::PACK_SHRINK);
        const bool dark = platform::read(container_, currentThemeBrightnessProvider) == Brightness::dark;
        packSignedOutBarEnds(bar_, dark, "help-sign-in", [this] { _goToSignIn(); });
    }
    bar_.show_all();
}

void HelpScaffold::_goToSignIn() { goToSignInReturningTo(*this, location_); }

// -- guide and FAQ ----------------------------------------------------------------

HelpSectionList::HelpSectionList(std::vector<const HelpSection*> sections, std::string hint,
                                 std::optional<std::string> anchor)
    : Glib::ObjectBase("QuorvaneHelpSectionList"),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      sections_(std::move(sections)),
      anchorText_(std::move(anchor)) {
    set_name("help-section-list");
    auto* field = Gtk::make_managed<HelpSearchField>([this](const std::string& q) { setQuery(q); }, hint, kDebounce);
    field->set_margin_start(16);
    field->set_margin_end(16);
    field->set_margin_top(12);
    field->set_margin_bottom(8);
    pack_start(*field, Gtk::PACK_SHRINK);
    scrollable(scrolled_, content_);
    scrolled_.set_name("help-scroll");
    pack_start(scrolled_, Gtk::PACK_EXPAND_WIDGET);
    anchor_ = HelpContent::findAnchor(anchorText_, sections_);
    rebuild();
    show_all();
    if (anchor_ && anchor_->article) platform::addPostFrameCallback(lifetime_.guard([this] { _scrollToAnchor(); }));
}

HelpSectionList::~HelpSectionList() { lifetime_.end(); }

void HelpSectionList::setAnchor(std::optional<std::string> anchor) {
    if (anchor == anchorText_) return;
    anchorText_ = std::move(anchor);
    anchor_ = HelpContent::findAnchor(anchorText_, sections_);
    rebuild();
    if (anchor_ && anchor_->article) platform::addPostFrameCallback(lifetime_.guard([this] { _scrollToAnchor(); }));
}

void HelpSectionList::setQuery(const std::string& query) {
    query_ = query;
    rebuild();
}

void HelpSectionList::rebuild() {
    clear(content_);
    anchored_ = nullptr;
    const std::string trimmed = text::trim(query_);
    if (trimmed.empty()) {
        auto* browse = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        browse->set_name("help-browse-list");
        bool first = true;
        for (const HelpSection* section : sections_) {
            auto* heading = textOf(section->title, "help-heading");
            heading->set_name("help-section-" + section->id);
            a11y::setRole(*heading, ATK_ROLE_HEADING);
            heading->set_margin_top(first ? 8 : 28);
            first = false;
            browse->pack_start(*heading, Gtk::PACK_SHRINK);
            auto* summary = textOf(section->summary, "help-muted");
            summary->set_margin_bottom(8);
            browse->pack_start(*summary, Gtk::PACK_SHRINK);
            for (const auto& article : section->articles) {
                const bool open = anchor_ && anchor_->article == &article;
                auto* card = Gtk::make_managed<HelpArticleView>(article, open);
                if (open) anchored_ = card;
                browse->pack_start(*card, Gtk::PACK_SHRINK);
            }
        }
        content_.pack_start(*browse, Gtk::PACK_SHRINK);
    } else {
        const auto hits = HelpContent::search(trimmed, sections_);
        if (hits.empty()) {
            content_.pack_start(*noMatch(trimmed), Gtk::PACK_SHRINK);
        } else {
            auto* results = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            results->set_name("help-search-results");
            auto* count = textOf(helpResultCount(hits.size()), "help-muted");
            count->set_name("help-result-count");
            count->set_margin_top(8);
            results->pack_start(*count, Gtk::PACK_SHRINK);
            addResults(*results, hits);
            content_.pack_start(*results, Gtk::PACK_SHRINK);
        }
    }
    content_.show_all();
}

void HelpSectionList::_scrollToAnchor() {
    if (!anchored_) return;
    // Not laid out yet on this frame: try on the next one.
    if (anchored_->get_allocated_height() <= 1) {
        platform::addPostFrameCallback(lifetime_.guard([this] { _scrollToAnchor(); }));
        return;
    }
    platform::scrollIntoView(scrolled_, *anchored_).ignore();
}

std::string HelpGuidePage::pathFor(const std::optional<std::string>& anchor) { return pathWith("/help/guide", anchor); }
std::string HelpFaqPage::pathFor(const std::optional<std::string>& anchor) { return pathWith("/help/faq", anchor); }

Gtk::Widget* HelpGuidePage::build(platform::ProviderContainer& container, std::optional<std::string> anchor) {
    auto* list = Gtk::make_managed<HelpSectionList>(HelpContent::guide(), "Search the guide", anchor);
    auto* page =
        Gtk::make_managed<HelpScaffold>(container, "How-to guide", *list, pathFor(anchor), HelpPageRoute{}.location());
    page->set_name("help-guide-page");
    return page;
}

Gtk::Widget* HelpFaqPage::build(platform::ProviderContainer& container, std::optional<std::string> anchor) {
    auto* list = Gtk::make_managed<HelpSectionList>(HelpContent::faq(), "Search the FAQ", anchor);
    auto* page = Gtk::make_managed<HelpScaffold>(container, "FAQ", *list, pathFor(anchor), HelpPageRoute{}.location());
    page->set_name("help-faq-page");
    return page;
}

// -- landing ----------------------------------------------------------------------

HelpPage::HelpPage(platform::ProviderContainer&)
    : Glib::ObjectBase("QuorvaneHelpPage"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("help-page");
    auto* field =
        Gtk::make_managed<HelpSearchField>([this](const std::string& q) { setQuery(q); }, "Search help", kDebounce);
    field->set_margin_start(16);
    field->set_margin_end(16);
    field->set_margin_top(12);
    field->set_margin_bottom(8);
    pack_start(*field, Gtk::PACK_SHRINK);
    scrollable(scrolled_, content_);
    pack_start(scrolled_, Gtk::PACK_EXPAND_WIDGET);
    _buildLanding();
    show_all();
}

void HelpPage::setQuery(const std::string& query) {
    query_ = query;
    clear(content_);
    if (text::trim(query_).empty())
        _buildLanding();
    else
        _buildResults();
    content_.show_all();
}

void HelpPage::_buildLanding() {
    auto* landing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    landing->set_name("help-landing");
    auto* heading = textOf("How can we help?", "help-heading");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    heading->set_margin_top(8);
    landing->pack_start(*heading, Gtk::PACK_SHRINK);
    auto* line = textOf("Step-by-step guides for everything in Quorvane, and answers to the questions people ask most.",
                        "help-muted");
    line->set_margin_bottom(16);
    landing->pack_start(*line, Gtk::PACK_SHRINK);
    landing->pack_start(*doorCard("help-door-guide", "menu_book", "How-to guide",
                                  "Create a case, annotate a photo, share it, and everything else, one step at a time.",
                                  [this] {
                                      if (auto* r = platform::routerOf(*this)) r->go("/help/guide");
                                  }),
                        Gtk::PACK_SHRINK);
    landing->pack_start(*doorCard("help-door-faq", "help_outline", "Frequently asked questions",
                                  "Accounts, privacy, platforms, your data and getting help.",
                                  [this] {
                                      if (auto* r = platform::routerOf(*this)) r->go("/help/faq");
                                  }),
                        Gtk::PACK_SHRINK);
    auto* start = textOf("Start here", "help-heading");
    a11y::setRole(*start, ATK_ROLE_HEADING);
    start->set_margin_top(16);
    landing->pack_start(*start, Gtk::PACK_SHRINK);
    for (const char* id : kStartHere) {
        auto anchor = HelpContent::findAnchor(std::string(id));
        if (anchor && anchor->article)
            landing->pack_start(*Gtk::make_managed<HelpArticleView>(*anchor->article, false), Gtk::PACK_SHRINK);
    }
    landing->pack_start(*contactCard(), Gtk::PACK_SHRINK);
    content_.pack_start(*landing, Gtk::PACK_SHRINK);
}

void HelpPage::_buildResults() {
    const auto hits = HelpContent::search(query_);
    if (hits.empty()) {
        content_.pack_start(*noMatch(query_), Gtk::PACK_SHRINK);
        return;
    }
    auto* results = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    results->set_name("help-search-results");
    addResults(*results, hits);
    content_.pack_start(*results, Gtk::PACK_SHRINK);
}

Gtk::Widget* buildHelpPage(platform::RouteContext& ctx, const platform::RouterState&) {
    auto* landing = Gtk::make_managed<HelpPage>(ctx.container());
    auto* page =
        Gtk::make_managed<HelpScaffold>(ctx.container(), "Help", *landing, HelpPageRoute{}.location(), std::nullopt);
    page->set_name("help-landing-page");
    return page;
}

Gtk::Widget* buildHelpGuidePage(platform::RouteContext& ctx, const platform::RouterState& s) {
    return HelpGuidePage::build(ctx.container(), helpAnchorOf(s));
}

Gtk::Widget* buildHelpFaqPage(platform::RouteContext& ctx, const platform::RouterState& s) {
    return HelpFaqPage::build(ctx.container(), helpAnchorOf(s));
}

}  // namespace quorvane

#include "app/views/spaces/detail/space_header.h"

#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/frame.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>
#include <pangomm/layout.h>

#include <memory>

#include "app/config/router/records/spaces.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/views/shared/user/user_view_seams.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/views/spaces/share/refer_to_practice_button.h"
#include "app/views/spaces/widgets/spaces_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

const char* const kSpaceDetailCss =
    ".space-header-name { font-size: 22px; font-weight: 700; }\n"
    ".space-muted { color: @on_surface_variant; font-size: 12px; }\n"
    ".space-lead { color: @on_surface_variant; }\n"
    ".space-link { color: @primary; background: none; border: none; box-shadow: none; padding: 0 2px; }\n"
    ".space-primary { color: @primary; }\n"
    ".space-error { color: @error; }\n"
    ".space-section-label { font-size: 11px; font-weight: 700; letter-spacing: 0.8px; color: @on_surface_variant; }\n"
    ".space-box { border: 1px solid @outline_variant; border-radius: 12px; }\n"
    ".space-card { border: 1px solid @outline_variant; border-radius: 12px; padding: 14px; }\n"
    ".space-chip { border-radius: 16px; background-color: @surface_container_highest; border: none; "
    "padding: 2px 10px; }\n"
    ".space-skeleton { border-radius: 6px; background-color: @surface_container_highest; }\n"
    ".space-course-tile { border-radius: 12px; background-color: @surface_container; border: none; "
    "padding: 10px 12px; }\n"
    ".space-bottom-bar { border-top: 1px solid @outline_variant; padding: 8px 12px; "
    "background-color: @scaffold_background; }\n"
    ".space-about-item-dot { background-color: @on_surface_variant; border-radius: 3px; }\n"
    ".space-leave-tile { border: 1px solid @error; border-radius: 12px; color: @error; }\n"
    "button.space-filled { background-image: none; background-color: @primary; color: @on_primary; border: none; "
    "border-radius: 10px; box-shadow: none; }\n"
    "button.space-filled label { color: @on_primary; }\n"
    "button.space-filled:disabled { background-color: alpha(@on_surface, 0.12); }\n"
    "button.space-filled:disabled label { color: alpha(@on_surface, 0.38); }\n";

void ensureSpaceDetailStyles() {
    static bool done = false;
    if (done) return;
    ensureSpacesStyles();
    done = platform::addStylesAboveTheme(kSpaceDetailCss);
}

Gtk::Label* headerText(const std::string& text, const char* styleClass, bool wrap = true) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(wrap);
    if (wrap) label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

MIcon* headerIcon(const std::string& name, double size, const char* styleClass = nullptr) {
    auto* icon = Gtk::make_managed<MIcon>(name, size);
    if (styleClass) icon->get_style_context()->add_class(styleClass);
    a11y::exclude(*icon);
    return icon;
}

std::string trimmedHeaderText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

Gtk::Widget* skeletonBar(int width, int height) {
    auto* bar = Gtk::make_managed<Gtk::DrawingArea>();
    bar->set_size_request(width, height);
    bar->set_halign(Gtk::ALIGN_START);
    bar->get_style_context()->add_class("space-skeleton");
    return bar;
}

void openSpacePage(Gtk::Widget& from, const std::string& spaceId, bool replace) {
    platform::Router* router = platform::routerOf(from);
    if (!router) return;
    SpaceDetailPageRoute route;
    route.spaceId = spaceId;
    if (replace) route.go(*router);
    else route.push(*router).ignore();
}

}  // namespace

const platform::Provider<std::string> spaceMapsHostProvider("spaceMapsHostProvider",
                                                            [](platform::Ref) { return std::string(kDefaultMapsHost); });

// ---------------------------------------------------------------------------

SpaceAvatar::SpaceAvatar(const SpaceModel& space, double diameter) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("space-avatar");
    CachedImageParams p;
    p.imageUrl = space.primaryPhotoThumbnailUrl ? space.primaryPhotoThumbnailUrl : space.primaryPhotoUrl;
    p.radius = diameter / 2;
    p.tier = ImageTier::thumb;
    p.avatarSeed = space.id;
    p.avatarInitials = spaceInitials(space.name);
    p.semanticLabel = space.name + " logo";
    auto* image = Gtk::make_managed<CachedImage>(std::move(p));
    pack_start(*image, Gtk::PACK_SHRINK);
    set_valign(Gtk::ALIGN_START);
    a11y::setRole(*this, ATK_ROLE_IMAGE);
    a11y::setName(*this, space.name + " logo");
}

SpaceMetaLine::SpaceMetaLine(const std::vector<SpaceMetaItem>& items) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    ensureSpaceDetailStyles();
    set_name("space-meta-line");
    if (items.empty()) {
        set_no_show_all(true);
        hide();
        return;
    }
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* item = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        if (i > 0) item->pack_start(*headerText("\u00b7  ", "space-muted", false), Gtk::PACK_SHRINK);
        if (items[i].icon) item->pack_start(*headerIcon(*items[i].icon, 14, "space-muted"), Gtk::PACK_SHRINK);
        auto* text = headerText(items[i].text, "space-muted", false);
        text->set_ellipsize(Pango::ELLIPSIZE_END);
        item->pack_start(*text, Gtk::PACK_SHRINK);
        item->set_margin_end(6);
        line->pack_start(*item, Gtk::PACK_SHRINK);
    }
    pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
    // One label for assistive technology.
    a11y::merge(*this, spaceMetaLineLabel(items));
    a11y::setRole(*this, ATK_ROLE_LABEL);
}

SpaceLead::SpaceLead(SpaceDescription description, std::function<void()> more)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), description_(std::move(description)), onMore_(std::move(more)) {
    ensureSpaceDetailStyles();
    set_name("space-header-lead-box");
    set_margin_top(10);
    const std::string shown = !description_.intro.empty() ? description_.intro
                              : description_.items.empty() ? std::string()
                                                           : description_.items.front();
    text_.set_text(shown);
    text_.set_name("space-header-lead");
    text_.set_xalign(0);
    text_.set_line_wrap(true);
    text_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    text_.set_lines(2);
    text_.set_ellipsize(Pango::ELLIPSIZE_END);
    text_.get_style_context()->add_class("space-lead");
    pack_start(text_, Gtk::PACK_SHRINK);
    auto* linkText = Gtk::make_managed<Gtk::Label>(kMoreAboutSpace);
    linkText->get_style_context()->add_class("space-primary");
    more_.add(*linkText);
    more_.set_name("space-header-more");
    more_.set_halign(Gtk::ALIGN_START);
    more_.set_size_request(-1, 48);
    more_.set_relief(Gtk::RELIEF_NONE);
    more_.get_style_context()->add_class("space-link");
    a11y::setName(more_, kMoreAboutSpace);
    a11y::setDescription(more_, kMoreAboutSpaceHint);
    more_.signal_clicked().connect([this] {
        if (onMore_) onMore_();
    });
    more_.set_no_show_all(true);
    pack_start(more_, Gtk::PACK_SHRINK);
    show_all();
    update();
}

void SpaceLead::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    if (allocation.get_width() == measuredWidth_) return;
    measuredWidth_ = allocation.get_width();
    // Not inside the allocation that told the width.
    auto alive = lifetime_.token();
    Glib::signal_idle().connect_once([this, alive] {
        if (alive) update();
    });
}

void SpaceLead::update() {
    if (measuredWidth_ > 0) {
        // Laid out as the label draws it: same font, direction and width.
        Glib::RefPtr<Pango::Layout> layout = text_.create_pango_layout(text_.get_text());
        layout->set_width(measuredWidth_ * Pango::SCALE);
        layout->set_wrap(Pango::WRAP_WORD_CHAR);
        overflows_ = layout->get_line_count() > 2;
    }
    const bool more = onMore_ && (overflows_ || description_.hasList() || description_.intro.empty());
    more_.set_visible(more);
}

SpaceHeaderSkeleton::SpaceHeaderSkeleton() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10) {
    ensureSpaceDetailStyles();
    set_name("space-header-skeleton");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(16);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* circle = skeletonBar(56, 56);
    circle->get_style_context()->add_class("circle");
    row->pack_start(*circle, Gtk::PACK_SHRINK);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    lines->pack_start(*skeletonBar(220, 20), Gtk::PACK_SHRINK);
    lines->pack_start(*skeletonBar(140, 12), Gtk::PACK_SHRINK);
    row->pack_start(*lines, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);
    pack_start(*skeletonBar(420, 12), Gtk::PACK_SHRINK);
    pack_start(*skeletonBar(320, 12), Gtk::PACK_SHRINK);
    a11y::merge(*this, "Loading space");
    show_all();
}

SpaceOfficialOwnerLine::SpaceOfficialOwnerLine(platform::ProviderContainer& container,
                                               const std::optional<std::string>& organizationId)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
    ensureSpaceDetailStyles();
    set_name("space-official-owner");
    set_margin_top(6);
    set_no_show_all(true);
    if (!organizationId || organizationId->empty()) return;
    auto* icon = headerIcon("verified", 16, "space-primary");
    auto* text = headerText("", "space-muted");
    text->set_name("space-official-owner-text");
    pack_start(*icon, Gtk::PACK_SHRINK);
    pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    platform::ProviderBinding::watch(*this, container, organizationByIdProvider(*organizationId),
                                     [this, icon, text](const platform::AsyncValue<std::optional<OrganizationModel>>& read) {
                                         const std::optional<OrganizationModel> org = organizationOrNone(read);
                                         const std::string name = org ? trimmedHeaderText(org->name) : std::string();
                                         if (name.empty()) {
                                             hide();
                                             return;
                                         }
                                         text->set_text("Official space of " + name);
                                         icon->show();
                                         text->show();
                                         show();
                                     });
}

SpaceLocationLine::SpaceLocationLine(platform::ProviderContainer& container, std::string address)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), address_(std::move(address)) {
    ensureSpaceDetailStyles();
    set_name("space-location-line");
    set_margin_top(6);
    uri_ = directionsUri(address_, platform::read(container, spaceMapsHostProvider));
    pack_start(*headerIcon("place", 18, "space-muted"), Gtk::PACK_SHRINK);
    auto* text = headerText(address_, nullptr);
    text->set_selectable(true);
    text->set_name("space-location-address");
    pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    inside->pack_start(*headerIcon("directions", 16), Gtk::PACK_SHRINK);
    inside->pack_start(*Gtk::make_managed<Gtk::Label>("Directions"), Gtk::PACK_SHRINK);
    button->add(*inside);
    button->set_name("space-directions");
    button->set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*button, "Directions");
    button->signal_clicked().connect([this] { openDirections().ignore(); });
    pack_start(*button, Gtk::PACK_SHRINK);
}

SpaceLocationLine::~SpaceLocationLine() { lifetime_.end(); }

platform::Future<void> SpaceLocationLine::openDirections() {
    auto alive = lifetime_.token();
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    bool opened = false;
    try {
        ExternalUrlLauncher launcher = externalUrlLauncherFor(*this);
        if (launcher.launch) {
            auto launching = launcher.launch(uri_);
            opened = co_await std::move(launching);
        }
    } catch (...) {
        opened = false;
    }
    if (opened || !alive || !host) co_return;
    platform::SnackbarOptions options;
    options.message = kCouldNotOpenMaps;
    options.duration = std::chrono::seconds(4);
    host->showSnackbar(std::move(options));
}

SpaceBreadcrumbChip::SpaceBreadcrumbChip(platform::ProviderContainer& container, std::string parentId)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    ensureSpaceDetailStyles();
    set_name("space-breadcrumb");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(8);
    auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    inside->pack_start(*headerIcon("arrow_back", 16), Gtk::PACK_SHRINK);
    label_.set_text("\u2026");
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    label_.set_max_width_chars(40);
    inside->pack_start(label_, Gtk::PACK_SHRINK);
    chip_.add(*inside);
    chip_.set_name("space-breadcrumb-chip");
    chip_.set_tooltip_text("Back to parent space");
    chip_.get_style_context()->add_class("space-chip");
    chip_.set_halign(Gtk::ALIGN_START);
    pack_start(chip_, Gtk::PACK_SHRINK);
    chip_.signal_clicked().connect([this, parentId] { openSpacePage(*this, parentId, true); });
    platform::ProviderBinding::watch(*this, container, spaceDetailProvider(parentId), [this](const auto& parent) {
        const SpaceModel* p = parent.hasError() ? nullptr : parent.valueOrNull();
        label_.set_text(p ? p->name : std::string("\u2026"));
        a11y::setName(chip_, p ? "Back to " + p->name : std::string("Back to parent space"));
    });
}

// ---------------------------------------------------------------------------

SpaceFactsList::SpaceFactsList(platform::ProviderContainer& container, const SpaceModel& space, bool privateDetails)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureSpaceDetailStyles();
    set_name("space-facts");
    rows_.get_style_context()->add_class("space-box");
    pack_start(rows_, Gtk::PACK_SHRINK);
    a11y::setRole(rows_, ATK_ROLE_LIST);
    a11y::setName(rows_, "Space details");
    const std::optional<std::string>& owner = space.ownerOrganizationId;
    if (privateDetails && owner && !owner->empty()) {
        platform::ProviderBinding::watch(*this, container, organizationByIdProvider(*owner),
                                         [this, space, privateDetails](
                                             const platform::AsyncValue<std::optional<OrganizationModel>>& read) {
                                             const std::optional<OrganizationModel> org = organizationOrNone(read);
                                             std::optional<std::string> name;
                                             if (org) name = trimmedHeaderText(org->name);
                                             build(space, privateDetails, name);
                                         });
        return;
    }
    build(space, privateDetails, std::nullopt);
}

void SpaceFactsList::build(const SpaceModel& space, bool privateDetails, const std::optional<std::string>& ownerName) {
    for (Gtk::Widget* child : rows_.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    struct Fact {
        std::string icon, label, value;
    };
    std::vector<Fact> facts;
    if (auto kind = spaceKindLabel(space)) facts.push_back({spaceKindIcon(space), "Type", *kind});
    if (space.subspaceKind == SubspaceKind::course)
        if (auto term = courseTermLabel(space.startsAt, space.endsAt)) facts.push_back({"event", "Term", *term});
    if (privateDetails) {
        if (auto breakdown = spaceRoleBreakdown(space)) facts.push_back({"people", "Members", breakdown->summary()});
        else if (auto count = spaceMemberCount(space)) facts.push_back({"people", "Members", std::to_string(*count)});
    }
    facts.push_back({"lock", "Joining", spaceJoiningText(space)});
    facts.push_back({"travel_explore", "Discover", space.isPrivate ? "Not listed" : "Listed"});
    if (ownerName && !ownerName->empty()) facts.push_back({"verified", "Owned by", *ownerName});
    const std::string address = trimmedHeaderText(space.address.value_or(""));
    if (privateDetails && !address.empty()) facts.push_back({"place", "Location", address});
    for (std::size_t i = 0; i < facts.size(); ++i) {
        if (i > 0) rows_.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        row->set_name("space-fact-" + facts[i].label);
        row->set_border_width(10);
        row->pack_start(*headerIcon(facts[i].icon, 18, "space-muted"), Gtk::PACK_SHRINK);
        auto* label = headerText(facts[i].label, "space-muted", false);
        label->set_size_request(84, -1);
        row->pack_start(*label, Gtk::PACK_SHRINK);
        auto* value = headerText(facts[i].value, nullptr);
        value->set_name("space-fact-value");
        row->pack_start(*value, Gtk::PACK_EXPAND_WIDGET);
        // Each row one item.
        a11y::merge(*row, facts[i].label + ": " + facts[i].value);
        a11y::setRole(*row, ATK_ROLE_LIST_ITEM);
        row->set_data("space-fact-label", new std::string(facts[i].label),
                      [](void* p) { delete static_cast<std::string*>(p); });
        row->set_data("space-fact-value", new std::string(facts[i].value),
                      [](void* p) { delete static_cast<std::string*>(p); });
        rows_.pack_start(*row, Gtk::PACK_SHRINK);
    }
    rows_.show_all();
}

std::vector<std::pair<std::string, std::string>> SpaceFactsList::facts() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (Gtk::Widget* child : const_cast<Gtk::Box&>(rows_).get_children()) {
        auto* label = static_cast<std::string*>(child->get_data("space-fact-label"));
        auto* value = static_cast<std::string*>(child->get_data("space-fact-value"));
        if (label && value) out.emplace_back(*label, *value);
    }
    return out;
}

SpaceSectionLabel::SpaceSectionLabel(const std::string& text) : Gtk::Label(Glib::ustring(text).uppercase()) {
    ensureSpaceDetailStyles();
    set_xalign(0);
    get_style_context()->add_class("space-section-label");
    a11y::setRole(*this, ATK_ROLE_HEADING);
}

SpaceAboutContent::SpaceAboutContent(const std::string& description, bool compact)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureSpaceDetailStyles();
    set_name("space-about-content");
    const SpaceDescription d = parseSpaceDescription(description);
    empty_ = d.isEmpty();
    if (empty_) {
        set_no_show_all(true);
        return;
    }
    auto sized = [compact](Gtk::Label* l) {
        if (compact) l->get_style_context()->add_class("space-compact");
        return l;
    };
    if (!d.intro.empty()) {
        auto* intro = sized(headerText(d.intro, nullptr));
        intro->set_name("space-about-intro");
        intro->set_selectable(true);
        pack_start(*intro, Gtk::PACK_SHRINK);
    }
    if (d.listHeading) {
        auto* heading = sized(headerText(Glib::ustring(*d.listHeading).uppercase(), "space-section-label"));
        heading->set_name("space-about-heading");
        heading->set_margin_top(d.intro.empty() ? 0 : 12);
        a11y::setRole(*heading, ATK_ROLE_HEADING);
        pack_start(*heading, Gtk::PACK_SHRINK);
    }
    if (d.hasList()) {
        auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
        const bool textAbove = !d.intro.empty() || d.listHeading;
        list->set_margin_top(textAbove ? (d.listHeading ? 8 : 12) : 0);
        for (const std::string& item : d.items) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
            auto* dot = skeletonBar(5, 5);
            dot->get_style_context()->remove_class("space-skeleton");
            dot->get_style_context()->add_class("space-about-item-dot");
            dot->set_valign(Gtk::ALIGN_START);
            dot->set_margin_top(compact ? 6 : 7);
            a11y::exclude(*dot);
            row->pack_start(*dot, Gtk::PACK_SHRINK);
            auto* text = sized(headerText(item, nullptr));
            text->set_name("space-about-item");
            row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
            list->pack_start(*row, Gtk::PACK_SHRINK);
        }
        pack_start(*list, Gtk::PACK_SHRINK);
    }
}

SpaceAboutPanel::SpaceAboutPanel(platform::ProviderContainer& container, const SpaceModel& space, bool privateDetails) {
    ensureSpaceDetailStyles();
    set_name("space-about-panel");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    set_size_request(320, -1);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_margin_top(16);
    column->set_margin_end(16);
    column->set_margin_bottom(24);
    auto* content = Gtk::make_managed<SpaceAboutContent>(space.description, true);
    if (!content->empty()) {
        auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        card->set_name("space-about-card");
        card->get_style_context()->add_class("space-card");
        card->pack_start(*Gtk::make_managed<SpaceSectionLabel>("About"), Gtk::PACK_SHRINK);
        card->pack_start(*content, Gtk::PACK_SHRINK);
        column->pack_start(*card, Gtk::PACK_SHRINK);
    }
    column->pack_start(*Gtk::make_managed<SpaceFactsList>(container, space, privateDetails), Gtk::PACK_SHRINK);
    add(*column);
    show_all();
}

// ---------------------------------------------------------------------------

SpaceHeader::SpaceHeader(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureSpaceDetailStyles();
    set_name("space-header");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(4);
    set_margin_bottom(12);
    const SpaceModel& space = params.space;
    const SpaceDescription description = parseSpaceDescription(space.description);
    const std::string address = trimmedHeaderText(space.address.value_or(""));
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    top->pack_start(*Gtk::make_managed<SpaceAvatar>(space, 56), Gtk::PACK_SHRINK);
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    name_ = headerText(space.name, "space-header-name");
    name_->set_name("space-header-name");
    name_->set_lines(2);
    name_->set_ellipsize(Pango::ELLIPSIZE_END);
    a11y::setRole(*name_, ATK_ROLE_HEADING);
    titles->pack_start(*name_, Gtk::PACK_SHRINK);
    titles->pack_start(*Gtk::make_managed<SpaceMetaLine>(spaceMetaItems(space, params.privateDetails)), Gtk::PACK_SHRINK);
    top->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*top, Gtk::PACK_SHRINK);
    if (params.privateDetails)
        pack_start(*Gtk::make_managed<SpaceOfficialOwnerLine>(container, space.ownerOrganizationId), Gtk::PACK_SHRINK);
    if (params.privateDetails && space.subspaceKind == SubspaceKind::practiceLocation && !address.empty())
        pack_start(*Gtk::make_managed<SpaceLocationLine>(container, address), Gtk::PACK_SHRINK);
    ReferToPracticeButton::Params refer;
    refer.practiceName = space.name;
    refer.referralFormUrl = space.referralFormUrl;
    refer.label = kReferToPracticeLabel;
    refer.key = "space-refer-to-practice";
    pack_start(*Gtk::make_managed<ReferToPracticeButton>(std::move(refer)), Gtk::PACK_SHRINK);
    if (params.showLead && !description.isEmpty()) {
        lead_ = Gtk::make_managed<SpaceLead>(description, params.onMore);
        pack_start(*lead_, Gtk::PACK_SHRINK);
    }
}

// ---------------------------------------------------------------------------

SpaceAboutSheetBody::SpaceAboutSheetBody(platform::ProviderContainer& container, const SpaceModel& space,
                                         bool privateDetails, std::function<void()> onClose,
                                         std::function<void()> onLeave)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    ensureSpaceDetailStyles();
    set_name("space-about-sheet");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    head->set_border_width(16);
    head->pack_start(*Gtk::make_managed<SpaceAvatar>(space, 40), Gtk::PACK_SHRINK);
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    titles->pack_start(*Gtk::make_managed<SpaceSectionLabel>("About"), Gtk::PACK_SHRINK);
    auto* name = headerText(space.name, nullptr);
    name->set_lines(2);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_name("space-about-sheet-name");
    titles->pack_start(*name, Gtk::PACK_SHRINK);
    head->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->add(*headerIcon("close", 20));
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Close");
    close->set_name("space-about-close");
    close->set_valign(Gtk::ALIGN_START);
    a11y::setName(*close, "Close");
    close->signal_clicked().connect([onClose] {
        if (onClose) onClose();
    });
    head->pack_start(*close, Gtk::PACK_SHRINK);
    pack_start(*head, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    list->set_border_width(16);
    list->pack_start(*Gtk::make_managed<SpaceAboutContent>(space.description, false), Gtk::PACK_SHRINK);
    list->pack_start(*Gtk::make_managed<SpaceFactsList>(container, space, privateDetails), Gtk::PACK_SHRINK);
    if (onLeave) {
        auto* leave = Gtk::make_managed<Gtk::Button>();
        auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        inside->pack_start(*headerIcon("logout", 18, "space-error"), Gtk::PACK_SHRINK);
        inside->pack_start(*headerText("Leave space", "space-error", false), Gtk::PACK_SHRINK);
        leave->add(*inside);
        leave->set_name("space-about-leave");
        leave->get_style_context()->add_class("space-leave-tile");
        a11y::setName(*leave, "Leave space");
        leave->signal_clicked().connect([onLeave] { onLeave(); });
        list->pack_start(*leave, Gtk::PACK_SHRINK);
    }
    pack_start(*list, Gtk::PACK_SHRINK);
    show_all();
}

int spaceWindowWidth(Gtk::Widget& widget) {
    if (auto* top = dynamic_cast<Gtk::Window*>(widget.get_toplevel())) return top->get_allocated_width();
    return widget.get_allocated_width();
}

platform::Future<void> showSpaceAboutSheet(Gtk::Widget& context, platform::ProviderContainer& container,
                                           std::function<void()> onLeave, bool privateDetails, const SpaceModel& space) {
    platform::ProviderContainer* c = &container;
    // The leave action closes the sheet first.
    auto leaveAfter = [onLeave](std::function<void()> close) -> std::function<void()> {
        if (!onLeave) return nullptr;
        return [onLeave, close] {
            close();
            onLeave();
        };
    };
    if (spaceWindowWidth(context) >= kSpaceAboutDialogMinWidth) {
        auto shown = platform::showDialog<bool>(
            context,
            [c, space, privateDetails, leaveAfter](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
                std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
                auto close = [weak] {
                    if (auto h = weak.lock()) h->dismiss();
                };
                auto* body = Gtk::make_managed<SpaceAboutSheetBody>(*c, space, privateDetails, close, leaveAfter(close));
                auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
                scroller->set_name("space-about-dialog");
                scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
                scroller->set_propagate_natural_height(true);
                scroller->set_max_content_height(720);
                scroller->set_size_request(std::min(560, spaceWindowWidth(*body) > 0 ? 560 : 560), -1);
                scroller->add(*body);
                scroller->show_all();
                return scroller;
            },
            platform::DialogOptions{});
        auto closed = co_await std::move(shown);
        (void)closed;
        co_return;
    }
    platform::DraggableSheetOptions options;
    options.title = "About this space";
    options.snaps.initial = 0.85;
    options.snaps.lowest = 0.4;
    options.snaps.highest = 0.95;
    auto shown = platform::showDraggableSheet<bool>(
        context,
        [c, space, privateDetails, leaveAfter](std::shared_ptr<platform::SheetHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::SheetHandle<bool>> weak = handle;
            auto close = [weak] {
                if (auto h = weak.lock()) h->dismiss();
            };
            return Gtk::make_managed<SpaceAboutSheetBody>(*c, space, privateDetails, close, leaveAfter(close));
        },
        options);
    auto closed = co_await std::move(shown);
    (void)closed;
}

// ---------------------------------------------------------------------------

SchoolCourseTile::SchoolCourseTile(const std::string& title, const std::string& subtitle, std::function<void()> onTap) {
    ensureSpaceDetailStyles();
    get_style_context()->add_class("space-course-tile");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->pack_start(*headerIcon("menu_book", 20, "space-primary"), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* name = headerText(title, "spaces-row-title");
    name->set_lines(2);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    if (!subtitle.empty()) texts->pack_start(*headerText(subtitle, "space-muted"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*headerIcon("chevron_right", 20, "space-muted"), Gtk::PACK_SHRINK);
    add(*row);
    a11y::setName(*this, subtitle.empty() ? title : title + ", " + subtitle);
    signal_clicked().connect([onTap] {
        if (onTap) onTap();
    });
}

SchoolCoursesSection::SchoolCoursesSection(platform::ProviderContainer& container, const SpaceModel& school)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    ensureSpaceDetailStyles();
    set_name("school-courses");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_bottom(12);
    set_no_show_all(true);
    platform::ProviderBinding::watch(*this, container, spaceSubspacesProvider(school.id), [this](const auto& value) {
        const std::vector<SpaceModel>* subspaces = value.valueOrNull();
        if (!subspaces) {
            // A reload or a failure after an earlier answer keeps what shows.
            if (courseIds_.empty()) hide();
            return;
        }
        const std::vector<SpaceModel> courses = schoolCourses(*subspaces);
        std::vector<std::string> ids;
        for (const SpaceModel& c : courses) ids.push_back(c.id);
        if (ids == courseIds_ && !ids.empty()) return;
        courseIds_ = ids;
        for (Gtk::Widget* child : get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
        if (courses.empty()) {
            hide();
            return;
        }
        pack_start(*Gtk::make_managed<SpaceSectionLabel>("Courses"), Gtk::PACK_SHRINK);
        for (const SpaceModel& course : courses) {
            const std::string id = course.id;
            auto* tile = Gtk::make_managed<SchoolCourseTile>(course.name, schoolCourseSubtitle(course),
                                                             [this, id] { openSpacePage(*this, id, false); });
            tile->set_name("school-course-" + id);
            pack_start(*tile, Gtk::PACK_SHRINK);
        }
        for (Gtk::Widget* child : get_children()) child->show_all();
        show();
    });
}

}  // namespace quorvane

#include "app/views/cases/create/create_case_destinations.h"

#include <gtkmm/separator.h>

#include <algorithm>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/prefs/preferences.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

const char* kCreateCaseCss =
    ".case-visibility button.case-visibility-row { padding: 8px 0; color: @on_surface; }\n"
    ".case-visibility .case-visibility-heading { color: @on_surface; font-weight: 600; }\n"
    ".case-visibility .case-visibility-muted { color: @on_surface_variant; font-size: 12px; }\n"
    ".create-case-submit-bar { background-color: @surface_container_low; }\n";

}  // namespace

void ensureCreateCaseStyles() {
    static const bool added = platform::addStylesAboveTheme(kCreateCaseCss);
    (void)added;
}

std::vector<SpaceModel> postableSpaces(const std::vector<SpaceTreeGroup>& tree) {
    std::vector<SpaceModel> out;
    for (const SpaceTreeGroup& group : tree) {
        if (group.root.currentUserRole) out.push_back(group.root);
        for (const SpaceModel& child : group.children)
            if (child.currentUserRole) out.push_back(child);
    }
    return out;
}

std::vector<std::string> resolveCaseSpaceDefault(const std::vector<std::string>& remembered,
                                                 const std::optional<std::string>& routeSpaceId,
                                                 const std::vector<std::string>& postableIds) {
    if (routeSpaceId && !routeSpaceId->empty()) return {*routeSpaceId};
    std::vector<std::string> still;
    for (const std::string& id : remembered) {
        const bool postable = std::find(postableIds.begin(), postableIds.end(), id) != postableIds.end();
        const bool repeated = std::find(still.begin(), still.end(), id) != still.end();
        if (postable && !repeated) still.push_back(id);
    }
    if (!still.empty()) return still;
    if (postableIds.size() == 1) return postableIds;
    return {};
}

std::string caseAudienceSummary(bool featured, bool inFeed, const std::optional<std::string>& singleSpaceName,
                                int spaceCount) {
    std::string text;
    if (spaceCount > 0) {
        text = spaceCount == 1 ? singleSpaceName.value_or("your space") : std::to_string(spaceCount) + " spaces";
        text += inFeed ? " and the Quorvane feed" : " only";
    } else {
        text = inFeed ? "The Quorvane feed" : "No space picked";
    }
    if (featured) text += ". Featured on your profile";
    return text;
}

CaseLastSpacesStore::CaseLastSpacesStore(std::shared_ptr<platform::Preferences> preferences)
    : preferences_(std::move(preferences)) {}

std::vector<std::string> CaseLastSpacesStore::read(const std::string& userId) const {
    if (userId.empty() || !preferences_) return {};
    try {
        return preferences_->getStringList(kKeyPrefix + userId).value_or(std::vector<std::string>{});
    } catch (...) {
        return {};
    }
}

platform::Future<void> CaseLastSpacesStore::write(const std::string& userId, std::vector<std::string> ids) {
    if (userId.empty() || !preferences_) co_return;
    try {
        auto pending = preferences_->setStringList(kKeyPrefix + userId, std::move(ids));
        co_await std::move(pending);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------

CaseSwitchRow::CaseSwitchRow(std::string key, std::string title, std::function<void(bool)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), onChanged_(std::move(onChanged)) {
    set_name(key);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->set_xalign(0);
    heading->set_line_wrap(true);
    heading->get_style_context()->add_class("case-visibility-heading");
    subtitle_.set_xalign(0);
    subtitle_.set_line_wrap(true);
    subtitle_.get_style_context()->add_class("case-visibility-muted");
    texts->pack_start(*heading, Gtk::PACK_SHRINK);
    texts->pack_start(subtitle_, Gtk::PACK_SHRINK);
    pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    switch_ = Gtk::make_managed<Gtk::Switch>();
    switch_->set_name(key + "-switch");
    switch_->set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*switch_, title);
    switch_->property_active().signal_changed().connect([this] {
        if (reflecting_) return;
        flip();
    });
    pack_end(*switch_, Gtk::PACK_SHRINK);
}

void CaseSwitchRow::set(bool enabled, bool on, const std::string& subtitle) {
    reflecting_ = true;
    switch_->set_active(on);
    reflecting_ = false;
    switch_->set_sensitive(enabled);
    subtitleText_ = subtitle;
    subtitle_.set_text(subtitle);
    a11y::setDescription(*switch_, subtitle);
}

bool CaseSwitchRow::on() const { return switch_->get_active(); }
bool CaseSwitchRow::sensitive() const { return switch_->get_sensitive(); }

void CaseSwitchRow::flip() {
    if (!switch_->get_sensitive()) return;
    const bool next = switch_->get_active();
    if (onChanged_) onChanged_(next);
}

// ---------------------------------------------------------------------------

CaseVisibilityField::CaseVisibilityField(Values values, std::function<void(bool)> onFeedChanged,
                                         std::function<void(bool)> onFeaturedChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), values_(std::move(values)) {
    ensureCreateCaseStyles();
    set_name("case-visibility");
    get_style_context()->add_class("case-visibility");
    row_.set_name("case-visibility-row");
    row_.get_style_context()->add_class("case-visibility-row");
    row_.set_relief(Gtk::RELIEF_NONE);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    line->pack_start(*Gtk::make_managed<MIcon>("visibility_outlined", 22), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* heading = Gtk::make_managed<Gtk::Label>("Who can see it");
    heading->set_xalign(0);
    heading->get_style_context()->add_class("case-visibility-heading");
    summary_.set_name("case-visibility-summary");
    summary_.set_xalign(0);
    summary_.set_line_wrap(true);
    summary_.get_style_context()->add_class("case-visibility-muted");
    texts->pack_start(*heading, Gtk::PACK_SHRINK);
    texts->pack_start(summary_, Gtk::PACK_SHRINK);
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    chevron_ = Gtk::make_managed<MIcon>("expand_more", 24);
    line->pack_end(*chevron_, Gtk::PACK_SHRINK);
    row_.add(*line);
    row_.signal_clicked().connect([this] { toggle(); });
    pack_start(row_, Gtk::PACK_SHRINK);

    auto* options = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    options->set_margin_top(8);
    options->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    feed_ = Gtk::make_managed<CaseSwitchRow>("case-visibility-feed", "Also show in the Quorvane feed",
                                             std::move(onFeedChanged));
    featured_ = Gtk::make_managed<CaseSwitchRow>("case-visibility-featured", "Feature on your profile",
                                                 std::move(onFeaturedChanged));
    options->pack_start(*feed_, Gtk::PACK_SHRINK);
    options->pack_start(*featured_, Gtk::PACK_SHRINK);
    revealer_.set_transition_duration(150);
    revealer_.add(*options);
    pack_start(revealer_, Gtk::PACK_SHRINK);
    reflect();
}

CaseVisibilityField::~CaseVisibilityField() = default;

void CaseVisibilityField::setValues(Values values) {
    values_ = std::move(values);
    reflect();
}

void CaseVisibilityField::toggle() {
    expanded_ = !expanded_;
    reflect();
}

std::string CaseVisibilityField::feedSubtitle() const {
    if (!values_.hasPhotos) return "Add a case photo to enable this.";
    if (values_.spaceCount > 0) return "Everyone in the spaces you picked can already see this case.";
    return "No space is picked, so the feed is the only place this case will appear.";
}

std::string CaseVisibilityField::featuredSubtitle() const {
    return values_.hasPhotos ? "Adds this case to the featured section of your profile."
                             : "Add a case photo to enable this.";
}

void CaseVisibilityField::reflect() {
    summary_.set_text(values_.summary);
    a11y::setName(row_, "Who can see it: " + values_.summary);
    a11y::setExpanded(row_, expanded_);
    a11y::setDescription(row_, expanded_ ? "Hides the options" : "Shows the options");
    chevron_->setIcon(expanded_ ? "expand_less" : "expand_more");
    revealer_.set_reveal_child(expanded_);
    feed_->set(values_.hasPhotos, values_.showInFeed && values_.hasPhotos, feedSubtitle());
    featured_->set(values_.hasPhotos, values_.featured && values_.hasPhotos, featuredSubtitle());
}

}  // namespace quorvane

#include "app/widgets/practice/location_scope_selector.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "app/widgets/practice/practice_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

Gtk::Label* scopeText(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

const char* scopeDescription(MembershipScope scope) {
    switch (scope) {
        case MembershipScope::singleLocation: return "Your relationship will only apply to this specific location.";
        case MembershipScope::allLocations:
            return "Your relationship will apply to all locations, including any new ones added in the future.";
        case MembershipScope::selectedLocations: return "Your relationship will only apply to the locations you select.";
    }
    return "";
}

const char* scopeIcon(MembershipScope scope) {
    switch (scope) {
        case MembershipScope::singleLocation: return "location_on";
        case MembershipScope::allLocations: return "location_city";
        case MembershipScope::selectedLocations: return "checklist";
    }
    return "location_on";
}

}  // namespace

std::string locationScopeLabel(MembershipScope scope, const std::string& practiceName) {
    switch (scope) {
        case MembershipScope::singleLocation: return "This location";
        case MembershipScope::allLocations: return "All locations of " + practiceName;
        case MembershipScope::selectedLocations: return "Choose locations...";
    }
    return "This location";
}

LocationScopeSelector::LocationScopeSelector(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), params_(std::move(params)) {
    set_name("location-scope-selector");
    ensurePracticeStyles();
    scope_ = params_.initialScope;
    for (const std::string& id : params_.initialSelectedLocationIds)
        if (std::find(ids_.begin(), ids_.end(), id) == ids_.end()) ids_.push_back(id);
    rebuild();
}

std::string LocationScopeSelector::subtitle() const {
    const auto count = params_.chainLocations.empty() ? params_.practice.numberOfLocations
                                                      : static_cast<std::int64_t>(params_.chainLocations.size()) + 1;
    if (count < 2) return "Where did you hold this position?";
    return params_.practice.practiceName + " has " + std::to_string(count) + " locations. Where did you hold this position?";
}

void LocationScopeSelector::choose(MembershipScope scope) {
    scope_ = scope;
    if (scope != MembershipScope::selectedLocations) ids_.clear();
    emitInline();
    rebuild();
}

void LocationScopeSelector::toggleLocation(const std::string& id) {
    auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it == ids_.end()) ids_.push_back(id);
    else ids_.erase(it);
    emitInline();
    rebuild();
}

bool LocationScopeSelector::canContinue() const {
    if (!scope_) return false;
    return *scope_ != MembershipScope::selectedLocations || !ids_.empty();
}

void LocationScopeSelector::report() {
    if (!scope_ || !params_.onScopeSelected) return;
    params_.onScopeSelected(*scope_, *scope_ == MembershipScope::selectedLocations
                                         ? std::optional<std::vector<std::string>>(ids_)
                                         : std::nullopt);
}

void LocationScopeSelector::emitInline() {
    if (!params_.showActionButtons) report();
}

void LocationScopeSelector::submit() {
    if (canContinue()) report();
}

void LocationScopeSelector::rebuild() {
    for (Gtk::Widget* old : get_children()) remove(*old);
    pack_start(*scopeText("Locations", "text-title-small"), Gtk::PACK_SHRINK);
    auto* sub = scopeText(subtitle(), "dim-label");
    sub->set_name("location-scope-subtitle");
    pack_start(*sub, Gtk::PACK_SHRINK);
    std::vector<MembershipScope> offered{MembershipScope::singleLocation, MembershipScope::allLocations};
    if (!params_.chainLocations.empty()) offered.push_back(MembershipScope::selectedLocations);
    for (MembershipScope s : offered) {
        const bool on = scope_ == s;
        auto* option = Gtk::make_managed<Gtk::Button>();
        option->set_relief(Gtk::RELIEF_NONE);
        option->set_name(std::string("scope-") + std::string(s.wireValue()));
        option->get_style_context()->add_class(on ? "practice-option-selected" : "practice-option");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        row->pack_start(*Gtk::make_managed<MIcon>(scopeIcon(s), 22), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        const std::string label = locationScopeLabel(s, params_.practice.practiceName);
        texts->pack_start(*scopeText(label, "text-title-small"), Gtk::PACK_SHRINK);
        texts->pack_start(*scopeText(scopeDescription(s), "dim-label"), Gtk::PACK_SHRINK);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        if (on) row->pack_end(*Gtk::make_managed<MIcon>("check_circle", 20), Gtk::PACK_SHRINK);
        option->add(*row);
        a11y::setName(*option, label + ", " + scopeDescription(s) + (on ? ", selected" : ". Tap to choose it"));
        a11y::setSelection(*option, true, on);
        option->signal_clicked().connect(lifetime_.guard([this, s] {
            Glib::signal_idle().connect_once(lifetime_.guard([this, s] { choose(s); }));
        }));
        pack_start(*option, Gtk::PACK_SHRINK);
    }
    if (scope_ == MembershipScope::selectedLocations && !params_.chainLocations.empty()) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        box->set_name("scope-locations");
        box->get_style_context()->add_class("npi-card");
        box->pack_start(*scopeText("Select Locations", "text-title-small"), Gtk::PACK_SHRINK);
        for (const PracticeModel& l : params_.chainLocations) {
            const bool ticked = std::find(ids_.begin(), ids_.end(), l.id) != ids_.end();
            auto* tick = Gtk::make_managed<Gtk::CheckButton>();
            tick->set_name("scope-location-" + l.id);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            texts->pack_start(*scopeText(l.displayNameWithLocation()), Gtk::PACK_SHRINK);
            const std::string summary = l.locationSummary();
            if (!summary.empty()) texts->pack_start(*scopeText(summary, "dim-label"), Gtk::PACK_SHRINK);
            tick->add(*texts);
            tick->set_active(ticked);
            a11y::setName(*tick, l.displayNameWithLocation() + (summary.empty() ? "" : ", " + summary));
            const std::string id = l.id;
            tick->signal_toggled().connect(lifetime_.guard([this, id] {
                Glib::signal_idle().connect_once(lifetime_.guard([this, id] { toggleLocation(id); }));
            }));
            box->pack_start(*tick, Gtk::PACK_SHRINK);
        }
        if (ids_.empty()) {
            auto* none = scopeText("Please select at least one location", "error");
            none->set_name("scope-none-chosen");
            box->pack_start(*none, Gtk::PACK_SHRINK);
        }
        pack_start(*box, Gtk::PACK_SHRINK);
    }
    if (params_.showActionButtons && scope_) {
        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        actions->set_halign(Gtk::ALIGN_END);
        actions->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                                .label = "Cancel", .onPressed = params_.onCancel, .variant = MButtonVariant::secondary,
                                .key = "scope-cancel"}),
                            Gtk::PACK_SHRINK);
        std::function<void()> next;
        if (canContinue()) next = lifetime_.guard([this] { submit(); });
        actions->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                                .label = "Continue", .onPressed = next, .key = "scope-continue"}),
                            Gtk::PACK_SHRINK);
        pack_start(*actions, Gtk::PACK_SHRINK);
    }
    show_all();
}

}  // namespace quorvane

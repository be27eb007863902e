#include "app/widgets/practice/relationship_type_selector.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/widgets/practice/practice_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/pickers.h"

namespace quorvane {

namespace {

Gtk::Label* relationText(const std::string& text, const char* styleClass = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Widget* relationSwitchRow(Gtk::Switch& toggle, const std::string& title, const std::string& subtitle) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*relationText(title), Gtk::PACK_SHRINK);
    texts->pack_start(*relationText(subtitle, "dim-label"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    toggle.set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(toggle, title);
    if (toggle.get_parent()) toggle.get_parent()->remove(toggle);
    row->pack_end(toggle, Gtk::PACK_SHRINK);
    return row;
}

std::string relationDay(const platform::CivilDate& d) {
    return std::to_string(d.month()) + "/" + std::to_string(d.day()) + "/" + std::to_string(d.year());
}

std::string relationIsoDay(const platform::CivilDate& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return text;
}

}  // namespace

RelationTypeFace relationTypeFace(PracticeRelationType type) {
    switch (type) {
        case PracticeRelationType::owner: return {"business_center", "You own this practice", "e.g., Practice Owner, Founder"};
        case PracticeRelationType::partner:
            return {"handshake", "You are a partner in this practice", "e.g., Partner, Managing Partner"};
        case PracticeRelationType::associate:
            return {"person_outline", "You work as an associate", "e.g., Associate Dentist, Dental Associate"};
        case PracticeRelationType::employee:
            return {"badge", "You are an employee", "e.g., Dental Hygienist, Office Manager"};
        case PracticeRelationType::pastEmployee:
            return {"history", "You previously worked here", "e.g., Former Associate, Previous Partner"};
        case PracticeRelationType::interestedIn: return {"favorite_border", "You are interested in opportunities", ""};
    }
    return {"person_outline", "", ""};
}

nlohmann::ordered_json relationshipDetails(const std::string& title, const std::optional<platform::CivilDate>& start,
                                           bool primary, bool isPublic, MembershipScope scope,
                                           const std::optional<std::vector<std::string>>& ids) {
    const auto first = title.find_first_not_of(" \t\r\n");
    nlohmann::ordered_json details;
    details["positionTitle"] = first == std::string::npos
                                   ? nlohmann::ordered_json(nullptr)
                                   : nlohmann::ordered_json(title.substr(first, title.find_last_not_of(" \t\r\n") - first + 1));
    details["startDate"] = start ? nlohmann::ordered_json(relationIsoDay(*start)) : nlohmann::ordered_json(nullptr);
    details["isPrimaryPractice"] = primary;
    details["isPublic"] = isPublic;
    details["membershipScope"] = std::string(scope.wireValue());
    if (ids && !ids->empty()) details["selectedLocationIds"] = *ids;
    return details;
}

RelationshipTypeSelector::RelationshipTypeSelector(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), params_(std::move(params)) {
    set_name("relationship-type-selector");
    ensurePracticeStyles();
    public_.set_active(true);
    primary_.set_active(false);
    title_.set_name("relationship-title");
    pack_start(*relationText("What is your relationship to this practice?", "text-title-small"), Gtk::PACK_SHRINK);
    pack_start(cards_, Gtk::PACK_SHRINK);
    pack_start(details_, Gtk::PACK_SHRINK);
    rebuild();
}

void RelationshipTypeSelector::choose(PracticeRelationType type) {
    chosen_ = type;
    rebuild();
}

void RelationshipTypeSelector::setStartDate(std::optional<platform::CivilDate> day) {
    startDate_ = day;
    rebuild();
}

void RelationshipTypeSelector::submit() {
    if (!chosen_ || !params_.onSelected) return;
    params_.onSelected(*chosen_, relationshipDetails(title_.get_text(), startDate_, primary_.get_active(),
                                                     public_.get_active(), params_.membershipScope,
                                                     params_.selectedLocationIds));
}

void RelationshipTypeSelector::pickStartDate() {
    const platform::CivilDate today = platform::CivilDate::fromDateTime(params_.clock->now());
    platform::DatePickerOptions options;
    options.initialDate = startDate_.value_or(today);
    options.firstDate = platform::CivilDate(1990, 1, 1);
    options.lastDate = today;
    options.helpText = "Select Start Date";
    auto picking = platform::showDatePicker(*this, options);
    platform::WidgetLifetime::Token alive = lifetime_.token();
    picking.onResult([this, alive](const std::optional<platform::CivilDate>* day, std::exception_ptr) {
        if (alive.alive() && day && *day) setStartDate(*day);
    });
}

void RelationshipTypeSelector::rebuild() {
    for (Gtk::Widget* old : cards_.get_children()) cards_.remove(*old);
    for (PracticeRelationType type : PracticeRelationType::values()) {
        const RelationTypeFace face = relationTypeFace(type);
        const bool on = chosen_ == type;
        auto* card = Gtk::make_managed<Gtk::Button>();
        card->set_relief(Gtk::RELIEF_NONE);
        card->set_name(std::string("relation-") + std::string(type.relationshipType()));
        card->get_style_context()->add_class(on ? "practice-option-selected" : "practice-option");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        row->pack_start(*Gtk::make_managed<MIcon>(face.icon, 22), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->pack_start(*relationText(std::string(type.displayName()), "text-title-small"), Gtk::PACK_SHRINK);
        texts->pack_start(*relationText(face.description, "dim-label"), Gtk::PACK_SHRINK);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        if (on) row->pack_end(*Gtk::make_managed<MIcon>("check_circle", 20), Gtk::PACK_SHRINK);
        card->add(*row);
        a11y::setName(*card, std::string(type.displayName()) + ", " + face.description +
                                 (on ? ", selected" : ". Tap to choose it"));
        a11y::setSelection(*card, true, on);
        card->signal_clicked().connect(lifetime_.guard([this, type] {
            Glib::signal_idle().connect_once(lifetime_.guard([this, type] { choose(type); }));
        }));
        cards_.pack_start(*card, Gtk::PACK_SHRINK);
    }
    cards_.show_all();
    for (Gtk::Widget* old : details_.get_children()) details_.remove(*old);
    if (!chosen_) return;
    const RelationTypeFace face = relationTypeFace(*chosen_);
    const bool interested = *chosen_ == PracticeRelationType::interestedIn;
    details_.pack_start(*relationText("Additional Details", "text-title-small"), Gtk::PACK_SHRINK);
    if (!interested) {
        details_.pack_start(*relationText("Position/Title (Optional)"), Gtk::PACK_SHRINK);
        title_.set_placeholder_text(face.titleHint);
        a11y::setName(title_, "Position/Title (Optional)");
        if (title_.get_parent()) title_.get_parent()->remove(title_);
        details_.pack_start(title_, Gtk::PACK_SHRINK);
        auto* dateRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* date = Gtk::make_managed<Gtk::Button>();
        date->set_name("relationship-start-date");
        auto* face2 = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        face2->pack_start(*Gtk::make_managed<MIcon>("calendar_today", 16), Gtk::PACK_SHRINK);
        const std::string shown = startDate_ ? "Start Date: " + relationDay(*startDate_) : "Select Start Date (Optional)";
        face2->pack_start(*relationText(shown), Gtk::PACK_SHRINK);
        date->add(*face2);
        a11y::setName(*date, shown);
        date->signal_clicked().connect(lifetime_.guard([this] { pickStartDate(); }));
        dateRow->pack_start(*date, Gtk::PACK_EXPAND_WIDGET);
        if (startDate_) {
            auto* clear = Gtk::make_managed<Gtk::Button>();
            clear->set_name("relationship-clear-start");
            clear->add(*Gtk::make_managed<MIcon>("clear", 16));
            clear->set_tooltip_text("Clear start date");
            a11y::setName(*clear, "Clear start date");
            clear->signal_clicked().connect(lifetime_.guard([this] {
                Glib::signal_idle().connect_once(lifetime_.guard([this] { setStartDate(std::nullopt); }));
            }));
            dateRow->pack_start(*clear, Gtk::PACK_SHRINK);
        }
        details_.pack_start(*dateRow, Gtk::PACK_SHRINK);
        details_.pack_start(*relationSwitchRow(primary_, "Primary Practice", "This is your main practice location"),
                            Gtk::PACK_SHRINK);
    }
    details_.pack_start(*relationSwitchRow(public_, "Show on Profile", "Other users can see this practice relationship"),
                        Gtk::PACK_SHRINK);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    actions->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                            .label = "Cancel", .onPressed = params_.onCancel, .variant = MButtonVariant::secondary,
                            .key = "relationship-cancel"}),
                        Gtk::PACK_SHRINK);
    actions->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                            .label = interested ? "Express Interest" : "Add Practice",
                            .onPressed = lifetime_.guard([this] { submit(); }),
                            .key = "relationship-submit"}),
                        Gtk::PACK_SHRINK);
    details_.pack_start(*actions, Gtk::PACK_SHRINK);
    details_.show_all();
}

}  // namespace quorvane

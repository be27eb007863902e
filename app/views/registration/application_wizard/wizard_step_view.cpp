#include "app/views/registration/application_wizard/wizard_step_view.h"

#include <gtkmm/label.h>

#include <algorithm>

#include "app/repositories/dental_schools/email_domain_detection_service.h"
#include "app/views/registration/application_wizard/wizard_helpers.h"
#include "app/views/registration/providers/application_controller.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/event_loop.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {
constexpr const char* kNoWizardYear = "none";
}  // namespace

WizardYearDropDown::WizardYearDropDown(std::string accessibleName, std::function<void(int)> onChosen)
    : onChosen_(std::move(onChosen)) {
    set_size_request(-1, 44);
    // Tab lands on the drop-down's own button, which says nothing by itself.
    a11y::nameDropDown(*this, accessibleName);
    signal_changed().connect([this] {
        if (filling_) return;
        const std::string id = get_active_id().raw();
        if (id.empty() || id == kNoWizardYear || !onChosen_) return;
        onChosen_(std::stoi(id));
    });
}

void WizardYearDropDown::show(const std::vector<int>& years, std::optional<int> selected) {
    if (selected && std::find(years.begin(), years.end(), *selected) == years.end()) selected.reset();
    if (years == years_ && shownYear() == selected && get_active_row_number() >= 0) return;
    filling_ = true;
    if (years != years_ || get_model()->children().empty()) {
        remove_all();
        append(kNoWizardYear, "Year");
        for (int y : years) append(std::to_string(y), std::to_string(y));
        years_ = years;
    }
    set_active_id(selected ? std::to_string(*selected) : std::string(kNoWizardYear));
    filling_ = false;
}

std::optional<int> WizardYearDropDown::shownYear() const {
    const std::string id = const_cast<WizardYearDropDown*>(this)->get_active_id().raw();
    if (id.empty() || id == kNoWizardYear) return std::nullopt;
    return std::stoi(id);
}

Gtk::Label* wizardText(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(1);
    label->set_hexpand(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Box* wizardCard(const std::string& title, const std::string& icon) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    card->get_style_context()->add_class("wizard-card");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 20);
    glyph->get_style_context()->add_class("wizard-accent");
    header->pack_start(*glyph, Gtk::PACK_SHRINK);
    header->pack_start(*wizardText(title, "wizard-card-title"), Gtk::PACK_EXPAND_WIDGET);
    card->pack_start(*header, Gtk::PACK_SHRINK);
    return card;
}

Gtk::Box* wizardLockNotice(const std::string& title, Gtk::Label** domainLine) {
    auto* notice = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    notice->get_style_context()->add_class("wizard-lock-notice");
    notice->pack_start(*Gtk::make_managed<MIcon>("lock", 16), Gtk::PACK_SHRINK);
    auto* words = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    words->pack_start(*wizardText(title, "wizard-heading"), Gtk::PACK_SHRINK);
    *domainLine = wizardText("", "wizard-muted");
    words->pack_start(**domainLine, Gtk::PACK_SHRINK);
    notice->pack_start(*words, Gtk::PACK_EXPAND_WIDGET);
    notice->set_no_show_all(true);
    words->show_all();
    return notice;
}

void wizardClearBox(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

DentalSchoolModel wizardDetectedSchool(const std::string& idPrefix, const std::string& domain, const std::string& name) {
    DentalSchoolModel school;
    school.id = idPrefix + domain;
    school.name = name;
    school.shortName = wizardSchoolShortName(name);
    school.country = "United States";
    school.isActive = true;
    const platform::DateTime now = platform::LoopClock(platform::EventLoop::current()).now();
    school.createdAt = now;
    school.updatedAt = now;
    school.institutionType = InstitutionType::public_;
    return school;
}

std::optional<std::string> wizardSchoolNameForDomain(platform::ProviderContainer& container, const std::string& domain) {
    auto services = platform::read(container, applicationServicesProvider);
    if (!services || !services->emailDomains) return std::nullopt;
    auto name = services->emailDomains->getSchoolNameForDomain(domain);
    if (!name || name->empty()) return std::nullopt;
    return name;
}

int wizardCurrentYear() {
    return platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow()).toLocal().year();
}

}  // namespace quorvane

#include "app/views/registration/application_wizard/wizard_practice_step.h"

#include <gtkmm/label.h>

#include "app/utils/unicode_text.h"
#include "app/views/registration/application_wizard/wizard_form_controllers.h"
#include "app/views/registration/providers/application_controller.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/frame_callbacks.h"

namespace quorvane {

namespace {

void clearPracticeBox(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

std::string homeLine(const UserLocationModel& home) {
    std::string line = home.addressLine1.value_or("") + ", " + home.city + ", " + home.state + " " +
                       home.postalCode.value_or("");
    return text::trim(line);
}

}  // namespace

std::string wizardPracticeLocationTitle(const ApplicationState& s, int index, const std::string& practiceName) {
    if (auto it = s.enhancedLocationData.find(index); it != s.enhancedLocationData.end()) {
        auto name = it->second.find("google_name");
        if (name != it->second.end() && name->second.is_string()) return name->second.get<std::string>();
    }
    return text::trim(practiceName);
}

std::vector<WizardPrimaryLocationOption> wizardPrimaryLocationOptions(const ApplicationState& s,
                                                                      const std::string& practiceName) {
    std::vector<WizardPrimaryLocationOption> out;
    for (int i : s.selectedPracticeLocationIndices) {
        if (i < 0 || i >= static_cast<int>(s.practiceLocations.size())) continue;
        std::string title = wizardPracticeLocationTitle(s, i, practiceName);
        if (title.empty()) title = "Practice";
        out.push_back({"practice_" + std::to_string(i), title,
                       s.practiceLocations[static_cast<std::size_t>(i)].formattedAddress(), "business"});
    }
    if (s.homeAddress) out.push_back({"home", "Home", homeLine(*s.homeAddress), "home"});
    return out;
}

std::optional<int> wizardPracticeIndexOf(const std::string& id) {
    const std::string prefix = "practice_";
    if (id.rfind(prefix, 0) != 0 || id.size() == prefix.size()) return std::nullopt;
    int index = 0;
    for (char c : id.substr(prefix.size())) {
        if (c < '0' || c > '9') return std::nullopt;
        index = index * 10 + (c - '0');
        if (index > 100000) return std::nullopt;
    }
    return index;
}

WizardPrimaryLocationRadio::WizardPrimaryLocationRadio(Gtk::RadioButton::Group& group,
                                                       const WizardPrimaryLocationOption& option, bool selected)
    : Gtk::RadioButton(group), option_(option) {
    get_style_context()->add_class(selected ? "wizard-primary-option-selected" : "wizard-primary-option");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<MIcon>(option.icon, 20);
    if (selected) icon->get_style_context()->add_class("wizard-accent");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = wizardText(option.title, selected ? "wizard-primary-title-selected" : "wizard-primary-title");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    auto* address = wizardText(option.addressLine, "wizard-muted");
    texts->pack_start(*address, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    add(*row);
    a11y::setKey(*this, "applicationWizard.primaryLocation." + option.id);
    a11y::setName(*this, option.title + ", " + option.addressLine);
    set_active(selected);
}

WizardPrimaryLocationSelector::WizardPrimaryLocationSelector(WizardStepContext& ctx) : WizardStepView(Gtk::ORIENTATION_VERTICAL, 0), ctx_(ctx) {
    a11y::setKey(*this, "applicationWizard.primaryLocationSelector");
    rows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*rows_, Gtk::PACK_SHRINK);
    show_all();
}

void WizardPrimaryLocationSelector::choose(const WizardPrimaryLocationOption& option) {
    ApplicationController::PracticeInfo p;
    p.primaryLocationId = std::optional<std::string>(option.id);
    // The submission names its primary practice by this index: a practice
    // chosen for the map is that practice.
    if (auto index = wizardPracticeIndexOf(option.id)) p.selectedPracticeLocationIndex = *index;
    ctx_.controller->updatePracticeInfo(p);
}

void WizardPrimaryLocationSelector::update(const ApplicationState& s) {
    const std::string practiceName = WizardFormControllers::text(ctx_.controllers->practiceNameController);
    const auto options = wizardPrimaryLocationOptions(s, practiceName);
    std::optional<std::string> selected = s.primaryLocationId;
    const bool single = !selected && options.size() == 1;
    if (single) selected = options.front().id;
    std::string signature = selected.value_or("-");
    for (const auto& o : options) signature += "\n" + o.id + "|" + o.title + "|" + o.addressLine;
    if (signature != shown_) {
        shown_ = signature;
        clearPracticeBox(*rows_);
        radios_.clear();
        if (!options.empty()) {
            auto* card = wizardCard("Primary Location for Map Visibility", "location_on");
            card->pack_start(*wizardText("Select which location appears on your profile map.", "wizard-muted"),
                             Gtk::PACK_SHRINK);
            Gtk::RadioButton::Group group;
            // A hidden first member, so that no row shows chosen while nothing is.
            auto* none = Gtk::make_managed<Gtk::RadioButton>(group);
            none->set_no_show_all(true);
            none->set_active(true);
            card->pack_start(*none, Gtk::PACK_SHRINK);
            syncing_ = true;
            for (const auto& o : options) {
                auto* radio = Gtk::make_managed<WizardPrimaryLocationRadio>(group, o, selected == o.id);
                radio->signal_toggled().connect([this, radio] {
                    if (syncing_ || !radio->get_active()) return;
                    choose(radio->option());
                });
                radios_.push_back(radio);
                card->pack_start(*radio, Gtk::PACK_SHRINK);
            }
            syncing_ = false;
            rows_->pack_start(*card, Gtk::PACK_SHRINK);
            rows_->show_all();
        }
    }
    if (single && !singlePending_) {
        // Stored once drawn, and only while the row is still on screen.
        singlePending_ = true;
        const WizardPrimaryLocationOption only = options.front();
        platform::addPostFrameCallback(lifetime_.guard([this, only] {
            singlePending_ = false;
            if (!get_mapped() || ctx_.controller->state().primaryLocationId) return;
            const auto now = wizardPrimaryLocationOptions(ctx_.controller->state(),
                                                          WizardFormControllers::text(ctx_.controllers->practiceNameController));
            if (now.size() == 1 && now.front().id == only.id) choose(only);
        }));
    }
}

}  // namespace quorvane

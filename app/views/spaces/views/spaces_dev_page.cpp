#include "app/views/spaces/views/spaces_dev_page.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "app/views/spaces/widgets/space_pickers.h"
#include "app/views/spaces/widgets/space_share_field.h"
#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

namespace {

Gtk::Label* devPickerHeading(const char* text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("text-title-large");
    a11y::setRole(*label, ATK_ROLE_HEADING);
    return label;
}

std::string devPickerIds(const std::vector<std::string>& ids) {
    std::string out;
    for (const auto& id : ids) out += (out.empty() ? "" : ", ") + id;
    return out.empty() ? std::string("none") : out;
}

}  // namespace

SpacePickersDevPage::SpacePickersDevPage() {
    set_name("space-pickers-dev-page");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_border_width(16);
    result_ = Gtk::make_managed<Gtk::Label>("No change yet");
    result_->set_name("dev-space-pickers-result");
    result_->set_xalign(0);
    auto report = [this](std::vector<std::string> ids) { result_->set_text("Selected: " + devPickerIds(ids)); };
    auto canPost = [](const SpaceModel& s) { return s.currentUserRole.has_value(); };

    column->pack_start(*devPickerHeading("Share to spaces (case form)"), Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<SpaceShareField>(SpaceShareField::Params{report, {}, true, canPost}),
                       Gtk::PACK_SHRINK);
    column->pack_start(*devPickerHeading("One space only"), Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<SpaceShareField>(SpaceShareField::Params{report, {}, false, canPost}),
                       Gtk::PACK_SHRINK);
    column->pack_start(*devPickerHeading("Manage sharing (case page)"), Gtk::PACK_SHRINK);
    column->pack_start(*Gtk::make_managed<SpacePicker>(SpacePicker::Params{report, {}, canPost}), Gtk::PACK_SHRINK);
    column->pack_start(*result_, Gtk::PACK_SHRINK);
    add(*column);
    show_all();
}

std::string SpacePickersDevPage::resultText() const { return result_->get_text(); }

}  // namespace quorvane

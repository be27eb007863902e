#include "app/views/profile/widgets/education_badges.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include "app/views/profile/widgets/education_text.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/base/ascii.h"

namespace quorvane {

std::vector<EducationBadges::Badge> EducationBadges::badgesFor(const UserModel& member,
                                                               const std::vector<CredentialModel>& credentials) {
    std::vector<Badge> out;
    const std::string school = member.dentalSchool.value_or("");
    const bool hasSchool = !platform::asciiTrim(school).empty();
    const auto residency = ResidencyProgram::fromJson(member.residencyProgram);
    const auto additional = ResidencyProgram::fromJson(member.additionalResidencyProgram);
    const bool student = member.jobPosition() == JobPosition::dentalStudent;
    if (!hasSchool && !residency && !additional) return out;
    if (hasSchool) {
        Badge b;
        b.school = true;
        b.text = dentalDegreeDisplay(school, primaryDentalDegree(credentials));
        b.year = member.graduationYear;
        if (b.year) b.yearText = student ? "(" + std::to_string(*b.year) + ")" : std::to_string(*b.year);
        b.tappable = !platform::asciiTrim(member.dentalSchoolId.value_or("")).empty();
        out.push_back(b);
    }
    if (!student) {
        const std::pair<std::optional<ResidencyProgram>, std::optional<std::int64_t>> programs[] = {
            {residency, member.residencyGraduationYear}, {additional, member.additionalResidencyGraduationYear}};
        for (const auto& [program, year] : programs) {
            if (!program) continue;
            Badge b;
            b.text = residencyBadgeText(*program);
            b.year = year;
            if (year) b.yearText = std::to_string(*year);
            b.tappable = *program != ResidencyProgram::other;
            b.residency = program;
            out.push_back(b);
        }
    }
    return out;
}

EducationBadges::EducationBadges(const UserModel& member, const std::vector<CredentialModel>& credentials,
                                 std::function<void()> onSchoolTap,
                                 std::function<void(ResidencyProgram, std::optional<std::int64_t>)> onResidencyTap)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), badges_(badgesFor(member, credentials)) {
    set_name("education-badges");
    if (badges_.empty()) {
        set_no_show_all(true);
        hide();
        return;
    }
    set_margin_top(10);
    auto* row = Gtk::make_managed<Gtk::FlowBox>();
    row->set_selection_mode(Gtk::SELECTION_NONE);
    row->set_column_spacing(8);
    row->set_row_spacing(6);
    row->set_max_children_per_line(3);
    row->set_halign(Gtk::ALIGN_START);
    for (const Badge& b : badges_) {
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        body->get_style_context()->add_class(b.school ? "education-badge-school" : "education-badge-residency");
        body->pack_start(*Gtk::make_managed<MIcon>(b.school ? "account_balance" : "workspace_premium", 16),
                         Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>(b.text);
        text->set_ellipsize(Pango::ELLIPSIZE_END);
        text->set_max_width_chars(28);
        body->pack_start(*text, Gtk::PACK_SHRINK);
        if (!b.yearText.empty()) {
            auto* year = Gtk::make_managed<Gtk::Label>();
            year->set_markup("<b>" + Glib::Markup::escape_text(b.yearText) + "</b>");
            year->get_style_context()->add_class("accent-text");
            body->pack_start(*year, Gtk::PACK_SHRINK);
        }
        if (!b.tappable) {
            row->add(*body);
            continue;
        }
        body->pack_start(*Gtk::make_managed<MIcon>("chevron_right", 14), Gtk::PACK_SHRINK);
        auto* tap = Gtk::make_managed<Gtk::Button>();
        tap->set_relief(Gtk::RELIEF_NONE);
        tap->add(*body);
        tap->set_tooltip_text("See people from " + b.text);
        a11y::setName(*tap, "See people from " + b.text);
        if (b.school) {
            tap->signal_clicked().connect([onSchoolTap] {
                if (onSchoolTap) onSchoolTap();
            });
        } else {
            const ResidencyProgram program = *b.residency;
            const auto year = b.year;
            tap->signal_clicked().connect([onResidencyTap, program, year] {
                if (onResidencyTap) onResidencyTap(program, year);
            });
        }
        row->add(*tap);
    }
    pack_start(*row, Gtk::PACK_SHRINK);
}

}  // namespace quorvane

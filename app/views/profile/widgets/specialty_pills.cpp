#include "app/views/profile/widgets/specialty_pills.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <set>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

JobPosition pillsPrimaryOf(const UserModel& m) { return m.displaySpecialty ? *m.displaySpecialty : m.jobPosition(); }

}  // namespace

std::vector<DentalTaxonomy> SpecialtyPills::registryPillsFor(const UserModel& member) {
    const JobPosition primary = pillsPrimaryOf(member);
    std::vector<DentalTaxonomy> source = member.npiTaxonomies;
    if (!member.displaySpecialty && !source.empty()) {
        // The secondary ones: all but the primary, or all but the first.
        auto flagged = std::find_if(source.begin(), source.end(), [](const DentalTaxonomy& t) { return t.primary; });
        source.erase(flagged != source.end() ? flagged : source.begin());
    }
    std::vector<DentalTaxonomy> out;
    std::set<std::string> codes;
    for (const auto& t : source) {
        if (t.specialty && *t.specialty == primary) continue;
        if (t.code) {
            if (codes.count(*t.code)) continue;
            codes.insert(*t.code);
        }
        out.push_back(t);
    }
    return out;
}

std::vector<SpecialtyClaim> SpecialtyPills::claimsFor(const UserModel& member) {
    const JobPosition primary = pillsPrimaryOf(member);
    std::vector<SpecialtyClaim> claims;
    for (const auto& c : member.secondarySpecialties)
        if (c.specialty != primary) claims.push_back(c);
    return claims;
}

std::vector<SpecialtyPills::Entry> SpecialtyPills::entriesFor(const UserModel& member) {
    if (!member.secondarySpecialties.empty()) return entriesOf({}, claimsFor(member));
    return entriesOf(registryPillsFor(member), {});
}

SpecialtyPills* SpecialtyPills::forUser(const UserModel& member) {
    if (!member.secondarySpecialties.empty())
        return Gtk::make_managed<SpecialtyPills>(std::vector<DentalTaxonomy>{}, claimsFor(member));
    return Gtk::make_managed<SpecialtyPills>(registryPillsFor(member), std::vector<SpecialtyClaim>{});
}

std::vector<SpecialtyPills::Entry> SpecialtyPills::entriesOf(const std::vector<DentalTaxonomy>& registryTaxonomies,
                                                             const std::vector<SpecialtyClaim>& claims) {
    std::vector<Entry> out;
    if (!claims.empty()) {
        for (const auto& c : claims)
            out.push_back(Entry{"specialtyPills." + std::string(c.specialty.name()), std::string(c.specialty.label()),
                                c.verified, !c.verified});
        return out;
    }
    for (const auto& t : registryTaxonomies) {
        auto label = t.pillLabel();
        if (!label) continue;
        out.push_back(Entry{"specialtyPills." + t.code.value_or("other"), *label, false, false});
    }
    return out;
}

SpecialtyPills::SpecialtyPills(std::vector<DentalTaxonomy> registryTaxonomies, std::vector<SpecialtyClaim> claims)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), entries_(entriesOf(registryTaxonomies, claims)) {
    a11y::setKey(*this, "specialtyPills");
    if (entries_.empty()) {
        set_no_show_all(true);
        hide();
        return;
    }
    auto* row = Gtk::make_managed<Gtk::FlowBox>();
    row->set_selection_mode(Gtk::SELECTION_NONE);
    row->set_column_spacing(6);
    row->set_row_spacing(6);
    row->set_max_children_per_line(4);
    row->set_halign(Gtk::ALIGN_START);
    for (const Entry& e : entries_) {
        auto* pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        pill->get_style_context()->add_class(e.selfReported ? "specialty-pill-outline" : "specialty-pill-filled");
        if (e.verified) pill->pack_start(*Gtk::make_managed<MIcon>("verified", 14), Gtk::PACK_SHRINK);
        pill->pack_start(*Gtk::make_managed<Gtk::Label>(e.label), Gtk::PACK_SHRINK);
        a11y::setKey(*pill, e.key);
        if (e.verified) {
            pill->set_tooltip_text("Verified against the NPI registry");
            a11y::merge(*pill, e.label + ", verified by NPI registry");
        } else if (e.selfReported) {
            pill->set_tooltip_text("Self-reported");
            a11y::merge(*pill, e.label + ", self-reported");
        } else {
            pill->set_tooltip_text("From the NPI registry");
            a11y::merge(*pill, e.label);
        }
        row->add(*pill);
    }
    pack_start(*row, Gtk::PACK_SHRINK);
}

}  // namespace quorvane

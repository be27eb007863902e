#include "app/views/roadmap/widgets/changelog_section.h"

#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_card.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

Gtk::Label* line(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

Gtk::Widget* changelogLine(const ChangelogItem& item) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->set_margin_bottom(8);
    auto* bullet = Gtk::make_managed<Gtk::EventBox>();
    bullet->set_visible_window(true);
    bullet->get_style_context()->add_class("roadmap-bullet");
    bullet->set_size_request(5, 5);
    bullet->set_valign(Gtk::ALIGN_START);
    bullet->set_margin_top(6);
    a11y::exclude(*bullet);
    row->pack_start(*bullet, Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    column->pack_start(*line(item.summary, nullptr), Gtk::PACK_SHRINK);
    const auto labels = item.platformLabels();
    if (!labels.empty()) {
        // Packed from the start and wrapped by width: a flow box gave each
        // chip a line of its own beside the wrapping summary.
        auto* chips = Gtk::make_managed<platform::ChipRow>(6, 6);
        chips->set_name("changelog-platform-chips");
        for (const auto& label : labels) {
            auto* chip = Gtk::make_managed<Gtk::EventBox>();
            chip->set_visible_window(true);
            chip->get_style_context()->add_class("roadmap-platform-chip");
            auto* text = Gtk::make_managed<Gtk::Label>(label);
            text->set_margin_start(8);
            text->set_margin_end(8);
            text->set_margin_top(3);
            text->set_margin_bottom(3);
            chip->add(*text);
            chips->append(*chip);
        }
        column->pack_start(*chips, Gtk::PACK_SHRINK);
    }
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

}  // namespace

std::string ChangelogEntryCard::keyFor(const ChangelogEntry& entry, std::size_t positionInMonth) {
    return "changelog-entry-" + entry.date.toIso8601() + "-" + std::to_string(positionInMonth);
}

ChangelogEntryCard::ChangelogEntryCard(const ChangelogEntry& entry, const std::string& key)
    : Glib::ObjectBase("QuorvaneChangelogEntryCard"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name(key);
    set_margin_top(6);
    set_margin_bottom(6);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* date = line(entry.dateLabel(), "roadmap-muted");
    date->get_style_context()->add_class("text-label-medium");
    column->pack_start(*date, Gtk::PACK_SHRINK);
    if (entry.headline) {
        auto* headline = line(*entry.headline, "roadmap-item-title");
        headline->set_margin_top(4);
        column->pack_start(*headline, Gtk::PACK_SHRINK);
    }
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    lines->set_margin_top(10);
    for (const auto& item : entry.items) lines->pack_start(*changelogLine(item), Gtk::PACK_SHRINK);
    column->pack_start(*lines, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<MCard>(MCard::Params{.child = column, .padding = EdgeInsets::symmetric(16, 14)}),
               Gtk::PACK_SHRINK);
    show_all();
}

ChangelogSection::ChangelogSection()
    : Glib::ObjectBase("QuorvaneChangelogSection"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("changelog-section");
    set_no_show_all(true);
    hide();
}

void ChangelogSection::setMonths(const std::vector<ChangelogMonth>& months) {
    if (months == months_ && !get_children().empty()) return;
    months_ = months;
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    if (months_.empty()) {
        hide();
        return;
    }
    auto* divider = Gtk::make_managed<Gtk::EventBox>();
    divider->set_visible_window(true);
    divider->get_style_context()->add_class("roadmap-divider");
    divider->set_size_request(-1, 1);
    divider->set_margin_top(32);
    divider->set_margin_bottom(16);
    pack_start(*divider, Gtk::PACK_SHRINK);
    auto* heading = line("Changelog", "roadmap-heading");
    heading->set_name("changelog-heading");
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    pack_start(*heading, Gtk::PACK_SHRINK);
    auto* blurb = line("Everything we have shipped, most recent first.", "roadmap-muted");
    blurb->set_margin_top(4);
    blurb->set_margin_bottom(8);
    pack_start(*blurb, Gtk::PACK_SHRINK);

    for (std::size_t m = 0; m < months_.size(); ++m) {
        const ChangelogMonth& month = months_[m];
        auto known = expanded_.find(month.key);
        if (known == expanded_.end()) known = expanded_.emplace(month.key, m == 0).first;
        auto* block = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        block->set_name("changelog-month-" + month.key);
        auto* header = Gtk::make_managed<Gtk::Button>();
        header->set_name("changelog-month-toggle-" + month.key);
        header->set_relief(Gtk::RELIEF_NONE);
        header->get_style_context()->add_class("roadmap-flat");
        auto* headerRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        headerRow->set_margin_top(12);
        headerRow->set_margin_bottom(12);
        headerRow->pack_start(*line(month.label, "roadmap-item-title"), Gtk::PACK_EXPAND_WIDGET);
        auto* chevron = Gtk::make_managed<MIcon>(known->second ? "expand_less" : "expand_more", 24);
        chevron->get_style_context()->add_class("roadmap-muted");
        headerRow->pack_start(*chevron, Gtk::PACK_SHRINK);
        header->add(*headerRow);
        const std::size_t n = month.entries.size();
        a11y::merge(*header, month.label + ", " + std::to_string(n) + " " + (n == 1 ? "release" : "releases"));
        a11y::setExpanded(*header, known->second);
        block->pack_start(*header, Gtk::PACK_SHRINK);
        auto* entries = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        for (std::size_t i = 0; i < n; ++i)
            entries->pack_start(*Gtk::make_managed<ChangelogEntryCard>(
                                    month.entries[i], ChangelogEntryCard::keyFor(month.entries[i], i + 1)),
                                Gtk::PACK_SHRINK);
        entries->set_no_show_all(true);
        entries->show_all_children();
        entries->set_visible(known->second);
        block->pack_start(*entries, Gtk::PACK_SHRINK);
        const std::string key = month.key;
        header->signal_clicked().connect([this, key, entries, chevron, header] {
            bool& open = expanded_[key];
            open = !open;
            entries->set_visible(open);
            chevron->setIcon(open ? "expand_less" : "expand_more");
            a11y::setExpanded(*header, open);
        });
        pack_start(*block, Gtk::PACK_SHRINK);
    }
    show_all_children();
    show();
}

}  // namespace quorvane

#include "app/views/cbde/rubrics/rubric_field_editors.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/image.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cstdio>

#include "app/widgets/quorvane/accessibility.h"
#include "platform/base/ascii.h"
#include "platform/ui/chip_row.h"
#include "platform/ui/selection_controls.h"

namespace quorvane {

namespace {

void muted(Gtk::Label& label) {
    label.set_xalign(0);
    label.set_line_wrap(true);
    label.get_style_context()->add_class("dim-label");
}

std::string hexOf(const Gdk::RGBA& c) {
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", c.get_red_u() >> 8, c.get_green_u() >> 8, c.get_blue_u() >> 8);
    return out;
}

}  // namespace

void setChangedText(Gtk::Label& label, const std::string& text) {
    if (label.get_text() != text) label.set_text(text);
}

// -- EPA drop-down --------------------------------------------------------------

RubricEpaDropdown::RubricEpaDropdown(const std::string& key, OnChange onChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), onChange_(std::move(onChange)), store_(Gtk::ListStore::create(columns_)) {
    label_.set_xalign(0);
    pack_start(label_, Gtk::PACK_SHRINK);
    combo_.set_model(store_);
    combo_.set_id_column(columns_.id.index());
    combo_.set_name(key);
    auto* cell = Gtk::make_managed<Gtk::CellRendererText>();
    cell->property_ellipsize() = Pango::ELLIPSIZE_END;
    combo_.pack_start(*cell, true);
    combo_.add_attribute(*cell, "markup", columns_.markup);
    combo_.add_attribute(*cell, "sensitive", columns_.sensitive);
    combo_.signal_changed().connect([this] { changed(); });
    pack_start(combo_, Gtk::PACK_SHRINK);
    muted(supporting_);
    supporting_.set_lines(3);
    supporting_.set_ellipsize(Pango::ELLIPSIZE_END);
    supporting_.set_no_show_all(true);
    pack_start(supporting_, Gtk::PACK_SHRINK);
}

void RubricEpaDropdown::set(const EpaFramework& framework, const std::string& label,
                            const std::optional<std::string>& supporting, const std::optional<std::string>& current) {
    setting_ = true;
    if (label_.get_text() != label) {
        label_.set_text(label);
        a11y::nameDropDown(combo_, label);
    }
    std::optional<std::string> legacy;
    if (current) {
        bool assignable = false;
        for (const EpaNode& n : framework.assignable()) assignable = assignable || n.key == *current;
        if (!assignable) legacy = *current;
    }
    // The entries change only with the framework or the legacy key.
    std::string shape = legacy.value_or("") + "\n";
    for (const EpaNode& top : framework.epas) {
        shape += top.key + "=" + top.label() + "{";
        for (const EpaNode& n : top.nested) shape += n.key + "=" + n.label() + ";";
        shape += "}";
    }
    if (shape != shape_) {
        shape_ = shape;
        store_->clear();
        Gdk::RGBA primary;
        std::string colour;
        if (get_style_context()->lookup_color("primary", primary)) colour = hexOf(primary);
        auto add = [&](const std::string& id, const std::string& text, const std::string& markup, bool sensitive) {
            auto row = *store_->append();
            row[columns_.id] = id;
            row[columns_.text] = text;
            row[columns_.markup] = markup;
            row[columns_.sensitive] = sensitive;
        };
        add(kNone, "None", "None", true);
        if (legacy) {
            const std::string text = framework.labelFor(*legacy) + " (legacy)";
            add(*legacy, text, Glib::Markup::escape_text(text), true);
        }
        for (const EpaNode& top : framework.epas) {
            if (top.nested.empty()) {
                add(top.key, top.label(), Glib::Markup::escape_text(top.label()), true);
                continue;
            }
            const std::string heading =
                top.number && !top.number->empty() ? "EPA " + *top.number + ": " + top.title : top.title;
            std::string markup = "<b>" + Glib::Markup::escape_text(heading) + "</b>";
            if (!colour.empty()) markup = "<span foreground=\"" + colour + "\">" + markup + "</span>";
            add(kGroupPrefix + top.key, heading, markup, false);
            for (const EpaNode& n : top.nested)
                add(n.key, n.label(), "    " + Glib::Markup::escape_text(n.label()), true);
        }
    }
    activeId_ = current.value_or(kNone);
    if (combo_.get_active_id() != activeId_) combo_.set_active_id(activeId_);
    const bool hasSupporting = supporting && !supporting->empty();
    setChangedText(supporting_, supporting.value_or(""));
    supporting_.set_visible(hasSupporting);
    setting_ = false;
}

void RubricEpaDropdown::changed() {
    if (setting_) return;
    const std::string id = combo_.get_active_id();
    if (id.empty() || id == activeId_) return;
    if (id.rfind(kGroupPrefix, 0) == 0) {
        // A heading is not a choice: show the previous one again.
        setting_ = true;
        combo_.set_active_id(activeId_);
        setting_ = false;
        return;
    }
    activeId_ = id;
    if (onChange_) onChange_(id == kNone ? std::nullopt : std::optional<std::string>(id));
}

std::string RubricEpaDropdown::shownText() const {
    auto it = combo_.get_active();
    if (!it) return "";
    return Glib::ustring((*it)[columns_.text]);
}

std::vector<std::pair<std::string, std::string>> RubricEpaDropdown::entries() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& row : store_->children())
        out.emplace_back(Glib::ustring(row[columns_.id]), Glib::ustring(row[columns_.text]));
    return out;
}

// -- options ----------------------------------------------------------------------

RubricOptionsEditor::RubricOptionsEditor(const std::string& key, Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), actions_(std::move(actions)) {
    auto* heading = Gtk::make_managed<Gtk::Label>("Options");
    heading->set_xalign(0);
    pack_start(*heading, Gtk::PACK_SHRINK);
    chips_ = Gtk::make_managed<platform::ChipRow>(6, 6);
    pack_start(*chips_, Gtk::PACK_SHRINK);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    field_.set_name(key + "add_option");
    field_.set_placeholder_text("Add an option");
    field_.set_max_length(200);
    a11y::setName(field_, "Add an option");
    field_.signal_activate().connect([this] { submit(); });
    row->pack_start(field_, Gtk::PACK_EXPAND_WIDGET);
    add_ = Gtk::make_managed<Gtk::Button>();
    add_->set_image_from_icon_name("list-add-symbolic", Gtk::ICON_SIZE_BUTTON);
    add_->set_tooltip_text("Add option");
    add_->get_style_context()->add_class("rubric-tonal-button");
    a11y::setName(*add_, "Add option");
    add_->signal_clicked().connect([this] { submit(); });
    row->pack_start(*add_, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);
    show_all_children();
}

void RubricOptionsEditor::set(const std::vector<std::string>& options, bool signoff) {
    if (options == shown_ && shownSignoff_ == signoff) return;
    shown_ = options;
    shownSignoff_ = signoff;
    for (Gtk::Widget* child : chips_->items()) chips_->remove(*child);
    removes_.clear();
    for (const std::string& option : options) {
        auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
        chip->get_style_context()->add_class("rubric-option-chip");
        auto* text = Gtk::make_managed<Gtk::Label>(option);
        text->set_ellipsize(Pango::ELLIPSIZE_END);
        text->set_max_width_chars(40);
        chip->pack_start(*text, Gtk::PACK_SHRINK);
        const bool fixed = signoff && (option == "signed_off" || option == "needs_work");
        if (!fixed) {
            auto* remove = Gtk::make_managed<Gtk::Button>();
            remove->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
            remove->set_relief(Gtk::RELIEF_NONE);
            remove->set_tooltip_text("Remove " + option);
            a11y::setName(*remove, "Remove " + option);
            remove->signal_clicked().connect([this, option] {
                if (actions_.remove) actions_.remove(option);
            });
            chip->pack_start(*remove, Gtk::PACK_SHRINK);
            removes_.emplace_back(option, remove);
        }
        chips_->append(*chip);
        chip->show_all();
    }
}

Gtk::Button* RubricOptionsEditor::removeButton(const std::string& option) const {
    for (const auto& [o, b] : removes_)
        if (o == option) return b;
    return nullptr;
}

void RubricOptionsEditor::submit() {
    const std::string text = platform::asciiTrim(field_.get_text().raw());
    if (text.empty() || !actions_.add) return;
    if (actions_.add(text)) field_.set_text("");
}

// -- critical item ---------------------------------------------------------------

RubricCriticalEditor::RubricCriticalEditor(const std::string& key, Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), actions_(std::move(actions)) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>("Critical item");
    title->set_xalign(0);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    auto* subtitle =
        Gtk::make_managed<Gtk::Label>("A failing answer blocks the faculty sign-off; the grade must be needs work.");
    muted(*subtitle);
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    switch_.set_name(key);
    switch_.set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(switch_, "Critical item");
    switch_.property_active().signal_changed().connect([this] {
        if (!setting_ && actions_.toggle) actions_.toggle(switch_.get_active());
    });
    row->pack_end(switch_, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);
    failingLabel_.set_text("Failing answer(s)");
    failingLabel_.set_xalign(0);
    failingLabel_.set_no_show_all(true);
    pack_start(failingLabel_, Gtk::PACK_SHRINK);
    chipsHolder_.set_no_show_all(true);
    pack_start(chipsHolder_, Gtk::PACK_SHRINK);
    show_all_children();
}

void RubricCriticalEditor::set(bool critical, const std::vector<std::string>& options,
                               const std::vector<std::string>& failing) {
    if (critical == shownCritical_ && failing == shownFailing_ && chips_ && options == rawOptions_) return;
    shownCritical_ = critical;
    rawOptions_ = options;
    setting_ = true;
    if (switch_.get_active() != critical) switch_.set_active(critical);
    failingLabel_.set_visible(critical);
    chipsHolder_.set_visible(critical);
    std::vector<std::string> trimmed;
    for (const auto& o : options) {
        std::string t = platform::asciiTrim(o);
        if (std::find(trimmed.begin(), trimmed.end(), t) == trimmed.end()) trimmed.push_back(std::move(t));
    }
    if (!chips_ || trimmed != shownOptions_) {
        shownOptions_ = trimmed;
        if (chips_) chipsHolder_.remove(*chips_);
        platform::FilterChips::Params p;
        for (const auto& o : trimmed) p.options.push_back({o, o});
        p.selected = failing;
        p.accessibleName = "Failing answer(s)";
        p.onChanged = [this](const std::vector<std::string>& chosen) {
            if (setting_ || !actions_.mark) return;
            // One chip changed: report which.
            for (const auto& o : shownOptions_) {
                const bool was = std::find(shownFailing_.begin(), shownFailing_.end(), o) != shownFailing_.end();
                const bool now = std::find(chosen.begin(), chosen.end(), o) != chosen.end();
                if (was != now) {
                    actions_.mark(o, now);
                    return;
                }
            }
        };
        chips_ = Gtk::make_managed<platform::FilterChips>(std::move(p));
        chipsHolder_.pack_start(*chips_, Gtk::PACK_SHRINK);
        chips_->show_all();
    } else if (failing != shownFailing_) {
        chips_->setSelected(failing);
    }
    shownFailing_ = failing;
    setting_ = false;
}

// -- scale labels -------------------------------------------------------------------

RubricScaleLabelsEditor::RubricScaleLabelsEditor(const std::string& keyPrefix,
                                                 std::function<void(std::vector<std::string>)> onChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), onChange_(std::move(onChange)) {
    title_.set_xalign(0);
    pack_start(title_, Gtk::PACK_SHRINK);
    for (int i = 0; i < 5; ++i) {
        Gtk::Entry& e = levels_[static_cast<std::size_t>(i)];
        const std::string name = "Level " + std::to_string(i + 1);
        e.set_name(keyPrefix + std::to_string(i));
        e.set_max_length(200);
        a11y::setName(e, name);
        e.signal_changed().connect([this] {
            if (setting_ || !onChange_) return;
            std::vector<std::string> labels;
            for (auto& level : levels_) labels.push_back(level.get_text());
            onChange_(std::move(labels));
        });
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* label = Gtk::make_managed<Gtk::Label>(name);
        label->set_xalign(0);
        label->set_width_chars(8);
        row->pack_start(*label, Gtk::PACK_SHRINK);
        row->pack_start(e, Gtk::PACK_EXPAND_WIDGET);
        pack_start(*row, Gtk::PACK_SHRINK);
    }
    show_all_children();
}

void RubricScaleLabelsEditor::set(bool entrustment, const std::vector<std::string>& labels) {
    setting_ = true;
    setChangedText(title_, entrustment ? "Entrustment levels (all five required)" : "Scale labels (optional; all five or none)");
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        const std::string text = labels.size() == 5 ? labels[i] : "";
        if (levels_[i].get_text() != text) levels_[i].set_text(text);
    }
    setting_ = false;
}

}  // namespace quorvane

#include "platform/ui/selection_controls.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>

#include <algorithm>

#include "platform/ui/popover_menu.h"
#include "platform/ui/selection_accessible.h"

namespace platform {

namespace {

constexpr const char* kCheckIcon = "object-select-symbolic";

// The fallback look (rounder than a plain button); a theme's or the design
// system's rules for "chip" come first.
void addFallbackLook(Gtk::Widget& w) {
    static Glib::RefPtr<Gtk::CssProvider> css = [] {
        auto p = Gtk::CssProvider::create();
        p->load_from_data("button.chip { border-radius: 8px; padding: 4px 12px; }");
        return p;
    }();
    w.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_FALLBACK + 1);
}

void nameGroup(Gtk::Widget& group, AtkRole role, const std::string& name) {
    AtkObject* obj = gtk_widget_get_accessible(group.gobj());
    atk_object_set_role(obj, role);
    if (!name.empty()) atk_object_set_name(obj, name.c_str());
}

void setControlAccessibleName(Gtk::Widget& w, const std::string& name) {
    atk_object_set_name(gtk_widget_get_accessible(w.gobj()), name.c_str());
}

// One button per option, with the style classes of its kind.
SelectableButton* buttonFor(const ChoiceOption& option, bool showCheckmark, AtkRole role,
                            std::function<void(bool)> onTap, std::initializer_list<const char*> classes) {
    auto* button = Gtk::make_managed<SelectableButton>(SelectableButton::Params{
        .label = option.label,
        .selected = false,
        .iconName = option.iconName,
        .accessibleName = option.accessibleName,
        .showCheckmark = showCheckmark,
        .role = role,
        .onTap = std::move(onTap),
    });
    for (const char* c : classes) button->get_style_context()->add_class(c);
    return button;
}

SelectableButton* buttonWithId(const std::vector<ChoiceOption>& options, const std::vector<SelectableButton*>& buttons,
                               const std::string& id) {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (options[i].id == id) return buttons[i];
    return nullptr;
}

}  // namespace

ChoiceFace::ChoiceFace(const std::string& text, const std::string& iconName) : label(text) {
    check.set_from_icon_name(kCheckIcon, Gtk::ICON_SIZE_MENU);
    check.get_style_context()->add_class("check");
    check.set_no_show_all(true);
    row.pack_start(check, Gtk::PACK_SHRINK);
    if (!iconName.empty()) {
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_MENU);
        icon->get_style_context()->add_class("leading");
        row.pack_start(*icon, Gtk::PACK_SHRINK);
    }
    row.pack_start(label, Gtk::PACK_SHRINK);
    row.set_halign(Gtk::ALIGN_CENTER);
    row.show_all();
}

void ChoiceFace::reflect(Gtk::Widget& button, bool on, bool showCheckmark) {
    check.set_visible(on && showCheckmark);
    auto style = button.get_style_context();
    if (on)
        style->add_class("selected");
    else
        style->remove_class("selected");
    setAccessibleSelected(button.gobj(), on);
}

SelectableButton::SelectableButton(Params params)
    : Glib::ObjectBase("PlatformSelectableButton"), params_(std::move(params)), face_(params_.label, params_.iconName) {
    addFallbackLook(*this);
    useSelectionAccessible(GTK_WIDGET(gobj()), GTK_TYPE_TOGGLE_BUTTON_ACCESSIBLE);
    set_focus_on_click(false);
    add(face_.row);
    AtkObject* obj = gtk_widget_get_accessible(GTK_WIDGET(gobj()));
    atk_object_set_role(obj, params_.role);
    setControlAccessibleName(*this, params_.accessibleName.empty() ? params_.label : params_.accessibleName);
    setSelected(params_.selected);
    face_.reflect(*this, get_active(), params_.showCheckmark);
}

void SelectableButton::setSelected(bool selected) {
    if (get_active() == selected) return;
    setting_ = true;
    set_active(selected);  // GTK clicks the button to change it
    setting_ = false;
}

void SelectableButton::setLabel(const std::string& label) {
    face_.label.set_text(label);
    if (params_.accessibleName.empty()) setControlAccessibleName(*this, label);
}

void SelectableButton::on_clicked() {
    if (setting_ || !params_.onTap) {
        Gtk::ToggleButton::on_clicked();
        return;
    }
    auto onTap = params_.onTap;
    onTap(!get_active());
}

void SelectableButton::on_toggled() {
    Gtk::ToggleButton::on_toggled();
    face_.reflect(*this, get_active(), params_.showCheckmark);
}

FilterChips::FilterChips(Params params) : Glib::ObjectBase("PlatformFilterChips"), params_(std::move(params)) {
    get_style_context()->add_class("filter-chips");
    nameGroup(*this, ATK_ROLE_GROUPING, params_.accessibleName);
    for (const auto& option : params_.options) {
        auto* chip = buttonFor(option, params_.showCheckmark, ATK_ROLE_TOGGLE_BUTTON, nullptr, {"chip", "filter"});
        chips_.push_back(chip);
        append(*chip);
    }
    setSelected(params_.selected);
    for (auto* chip : chips_)
        chip->signal_toggled().connect([this] {
            if (auto cb = params_.onChanged) cb(selected());
        });
    show_all_children();
}

std::vector<std::string> FilterChips::selected() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < chips_.size(); ++i)
        if (chips_[i]->selected()) out.push_back(params_.options[i].id);
    return out;
}

void FilterChips::setSelected(const std::vector<std::string>& ids) {
    // Quietly: the owner already knows.
    auto cb = std::exchange(params_.onChanged, nullptr);
    for (std::size_t i = 0; i < chips_.size(); ++i)
        chips_[i]->setSelected(std::find(ids.begin(), ids.end(), params_.options[i].id) != ids.end());
    params_.onChanged = std::move(cb);
}

SelectableButton* FilterChips::chip(const std::string& id) const { return buttonWithId(params_.options, chips_, id); }

ChoiceChips::ChoiceChips(Params params) : Glib::ObjectBase("PlatformChoiceChips"), params_(std::move(params)) {
    get_style_context()->add_class("choice-chips");
    nameGroup(*this, ATK_ROLE_GROUPING, params_.accessibleName);
    for (const auto& option : params_.options) {
        const std::string id = option.id;
        auto* chip = buttonFor(option, params_.showCheckmark, ATK_ROLE_RADIO_BUTTON,
                               [this, id](bool wanted) { tapped(id, wanted); }, {"chip", "choice"});
        chips_.push_back(chip);
        append(*chip);
    }
    setSelected(params_.selected);
    show_all_children();
}

void ChoiceChips::tapped(const std::string& id, bool wanted) {
    std::optional<std::string> next = selected_;
    if (wanted)
        next = id;
    else if (params_.allowClear)
        next.reset();
    if (next == selected_) return;
    setSelected(next);
    if (auto cb = params_.onChanged) cb(selected_);
}

void ChoiceChips::setSelected(std::optional<std::string> id) {
    selected_ = std::move(id);
    for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(selected_ == params_.options[i].id);
}

SelectableButton* ChoiceChips::chip(const std::string& id) const { return buttonWithId(params_.options, chips_, id); }

MenuChip::MenuChip(Params params)
    : Glib::ObjectBase("PlatformMenuChip"), params_(std::move(params)), face_(params_.label, "") {
    addFallbackLook(*this);
    useSelectionAccessible(GTK_WIDGET(gobj()), GTK_TYPE_BUTTON_ACCESSIBLE);
    set_focus_on_click(false);
    get_style_context()->add_class("chip");
    get_style_context()->add_class("menu");
    arrow_.set_from_icon_name("pan-down-symbolic", Gtk::ICON_SIZE_MENU);
    face_.row.pack_start(arrow_, Gtk::PACK_SHRINK);
    arrow_.show();
    add(face_.row);
    setLabel(params_.label);
    reflect();
}

void MenuChip::setLabel(const std::string& label) {
    params_.label = label;
    face_.label.set_text(label);
    set_tooltip_text(label);
    setControlAccessibleName(*this, label);
}

void MenuChip::setChosen(std::optional<std::string> id) {
    params_.chosen = std::move(id);
    reflect();
}

void MenuChip::reflect() { face_.reflect(*this, selected(), params_.showCheckmark); }

void MenuChip::on_clicked() {
    if (menuOpen_) return;
    // Ids of the menu are positions, so no option id can pass for "Any".
    std::vector<MenuItem> items;
    if (params_.offerAny) items.push_back({.id = "any", .label = params_.anyLabel, .checked = !params_.chosen});
    for (std::size_t i = 0; i < params_.options.size(); ++i)
        items.push_back({.id = std::to_string(i),
                         .label = params_.options[i].label,
                         .checked = params_.chosen == params_.options[i].id});
    menuOpen_ = true;
    auto picked = showPopoverMenu(*this, std::move(items));
    auto done = picked.then(lifetime_.guard([this](const std::optional<std::string>& id) {
        menuOpen_ = false;
        if (!id) return;
        std::optional<std::string> next;
        if (*id != "any") next = params_.options.at(std::stoul(*id)).id;
        setChosen(next);
        if (auto cb = params_.onChosen) cb(params_.chosen);
    }));
    done.ignore();
}

SegmentedControl::SegmentedControl(Params params)
    : Glib::ObjectBase("PlatformSegmentedControl"),
      Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      params_(std::move(params)) {
    get_style_context()->add_class("linked");
    get_style_context()->add_class("segmented");
    nameGroup(*this, ATK_ROLE_GROUPING, params_.accessibleName);
    for (std::size_t i = 0; i < params_.segments.size(); ++i) {
        auto* segment = buttonFor(params_.segments[i], params_.showCheckmark, ATK_ROLE_RADIO_BUTTON,
                                  [this, i](bool) { choose(i, false); }, {"segment"});
        segment->set_size_request(params_.minSegmentWidth, params_.minHeight);
        segments_.push_back(segment);
        pack_start(*segment, Gtk::PACK_EXPAND_WIDGET);
    }
    setSelected(params_.selected);
    show_all_children();
}

void SegmentedControl::setSelected(const std::string& id) {
    selected_ = id;
    for (std::size_t i = 0; i < segments_.size(); ++i) segments_[i]->setSelected(params_.segments[i].id == id);
}

SelectableButton* SegmentedControl::segment(const std::string& id) const {
    return buttonWithId(params_.segments, segments_, id);
}

void SegmentedControl::choose(std::size_t index, bool focus) {
    if (index >= segments_.size()) return;
    if (focus) segments_[index]->grab_focus();
    const std::string& id = params_.segments[index].id;
    if (id == selected_) return;
    setSelected(id);
    if (auto cb = params_.onChanged) cb(selected_);
}

bool SegmentedControl::on_key_press_event(GdkEventKey* event) {
    if (segments_.empty()) return false;
    auto it = std::find_if(params_.segments.begin(), params_.segments.end(),
                           [this](const ChoiceOption& s) { return s.id == selected_; });
    std::size_t current = std::min<std::size_t>(it - params_.segments.begin(), segments_.size() - 1);
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    switch (event->keyval) {
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
            choose(rtl ? current + 1 : (current == 0 ? 0 : current - 1), true);
            return true;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
            choose(rtl ? (current == 0 ? 0 : current - 1) : current + 1 < segments_.size() ? current + 1 : current, true);
            return true;
        case GDK_KEY_Home:
            choose(0, true);
            return true;
        case GDK_KEY_End:
            choose(segments_.size() - 1, true);
            return true;
        default:
            return Gtk::Box::on_key_press_event(event);
    }
}

}  // namespace platform

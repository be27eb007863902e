#include "app/views/spaces/details_form/space_visibility_choice.h"

#include <glibmm/markup.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "app/views/spaces/details_form/space_form_texts.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

void ensureChoiceCardStyles() {
    static bool added = false;
    if (added) return;
    added = platform::addStylesAboveTheme(
        ".space-choice-card { border: 1px solid alpha(currentColor, 0.25); border-radius: 12px; padding: 12px;"
        " background-image: none; }"
        ".space-choice-card.selected-card { border: 2px solid @theme_selected_bg_color;"
        " background-color: alpha(@theme_selected_bg_color, 0.08); }"
        ".space-choice-card.selected-card .space-choice-icon { color: @theme_selected_bg_color; }");
}

Gtk::Label* choiceText(const std::string& text, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

Gtk::Label* choiceHeading(const std::string& text) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
    l->set_xalign(0);
    l->set_margin_top(8);
    return l;
}

}  // namespace

SpaceChoiceCard::SpaceChoiceCard(Gtk::RadioButton::Group& group, Params params) : params_(std::move(params)) {
    ensureChoiceCardStyles();
    set_group(group);
    set_mode(false);
    set_relief(Gtk::RELIEF_NONE);
    set_size_request(-1, 48);
    get_style_context()->add_class("space-choice-card");
    if (params_.selected) get_style_context()->add_class("selected-card");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* icon = Gtk::make_managed<MIcon>(params_.icon, 20);
    icon->set_valign(Gtk::ALIGN_START);
    icon->get_style_context()->add_class("space-choice-icon");
    if (!params_.selected) icon->get_style_context()->add_class("dim-label");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup(std::string(params_.selected ? "<b>" : "") + Glib::Markup::escape_text(params_.title) +
                      (params_.selected ? "</b>" : ""));
    title->set_xalign(0);
    title->set_line_wrap(true);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*choiceText(params_.subtitle, "dim-label"), Gtk::PACK_SHRINK);
    if (params_.note) {
        auto* note = Gtk::make_managed<Gtk::Label>();
        note->set_markup("<i>" + Glib::Markup::escape_text(*params_.note) + "</i>");
        note->set_xalign(0);
        note->set_line_wrap(true);
        note->get_style_context()->add_class("dim-label");
        texts->pack_start(*note, Gtk::PACK_SHRINK);
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* mark = Gtk::make_managed<Gtk::Image>();
    mark->set_from_icon_name(params_.selected ? "radio-checked-symbolic" : "radio-symbolic", Gtk::ICON_SIZE_BUTTON);
    mark->get_style_context()->add_class("space-choice-icon");
    row->pack_end(*mark, Gtk::PACK_SHRINK);
    add(*row);
    set_active(params_.selected);
    set_sensitive(params_.enabled);
    a11y::merge(*this, accessibleLabel());
    settingUp_ = false;
}

std::string SpaceChoiceCard::accessibleLabel() const {
    std::string label = params_.title + ". " + params_.subtitle;
    if (params_.note) label += " " + *params_.note;
    return label;
}

void SpaceChoiceCard::on_clicked() {
    Gtk::RadioButton::on_clicked();
    if (settingUp_ || !params_.enabled) return;
    // The group's other card also reports a change; only the chosen one acts.
    if (get_active() && params_.onTap) params_.onTap();
}

SpaceVisibilityChoice::SpaceVisibilityChoice(bool isPrivate, std::string visibility, OnChanged onChanged, bool enabled)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      isPrivate_(isPrivate),
      visibility_(normalizedJoinPolicy(visibility)),
      onChanged_(std::move(onChanged)),
      enabled_(enabled) {
    set_name("space-visibility-choice");
    rebuild();
}

void SpaceVisibilityChoice::update(bool isPrivate, std::string visibility, bool enabled) {
    isPrivate_ = isPrivate;
    visibility_ = normalizedJoinPolicy(visibility);
    enabled_ = enabled;
    rebuild();
}

SpaceChoiceCard* SpaceVisibilityChoice::card(const std::string& title) const {
    for (SpaceChoiceCard* c : cards_) {
        if (c->params().title == title) return c;
    }
    return nullptr;
}

void SpaceVisibilityChoice::rebuild() {
    for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    cards_.clear();
    const bool hidden = isPrivate_;
    const std::string policy = visibility_;
    auto changed = [this](bool h, std::string v) {
        if (!enabled_) return;
        // The pressed card is destroyed only once its handler has returned.
        OnChanged notify = onChanged_;
        isPrivate_ = h;
        visibility_ = v;
        rebuild();
        if (notify) notify(h, v);
    };
    pack_start(*choiceHeading("Show this space in Discover?"), Gtk::PACK_SHRINK);
    Gtk::RadioButton::Group discover;
    auto addCard = [this](Gtk::RadioButton::Group& group, SpaceChoiceCard::Params p) {
        auto* c = Gtk::make_managed<SpaceChoiceCard>(group, std::move(p));
        cards_.push_back(c);
        pack_start(*c, Gtk::PACK_SHRINK);
    };
    addCard(discover, {"public", "Yes, anyone on Quorvane can find it",
                       "It will be listed in Discover, so dentists can come across it on their own.", std::nullopt,
                       !hidden, enabled_, [changed, policy] { changed(false, policy); }});
    addCard(discover, {"visibility_off", "No, keep it hidden",
                       "It will not be listed in Discover. People will reach it from an invite or a direct link.",
                       std::nullopt, hidden, enabled_, [changed, policy] { changed(true, policy); }});
    pack_start(*choiceHeading("How do people join?"), Gtk::PACK_SHRINK);
    Gtk::RadioButton::Group join;
    addCard(join, {"bolt", "Anyone can join instantly",
                   hidden ? "Anyone who has the link becomes a member in one tap. No approval step."
                          : "Someone who finds the space becomes a member in one tap. No approval step.",
                   std::nullopt, policy == "public", enabled_, [changed, hidden] { changed(hidden, "public"); }});
    addCard(join, {"how_to_reg", "I approve each member",
                   "People send a request to join and you approve or decline it.",
                   std::string("If an organization owns this space, people already in that organization can join "
                               "without approval."),
                   policy == "organization", enabled_, [changed, hidden] { changed(hidden, "organization"); }});
    addCard(join, {"mail_outline", "Invite only",
                   "Nobody can join on their own. You add people by sending an invite.", std::nullopt,
                   policy == "private", enabled_, [changed, hidden] { changed(hidden, "private"); }});

    auto* outcomeBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    outcomeBox->set_name("space-visibility-outcome");
    outcomeBox->set_margin_top(8);
    auto* check = Gtk::make_managed<MIcon>("check_circle_outline", 22);
    check->get_style_context()->add_class("space-choice-icon");
    check->set_valign(Gtk::ALIGN_START);
    outcomeBox->pack_start(*check, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    outcome_ = Gtk::make_managed<Gtk::Label>();
    outcome_->set_markup("<span weight='500'>" + Glib::Markup::escape_text(spaceVisibilityOutcome(hidden, policy)) +
                         "</span>");
    outcome_->set_xalign(0);
    outcome_->set_line_wrap(true);
    example_ = choiceText(spaceVisibilityExample(hidden, policy), "dim-label");
    texts->pack_start(*outcome_, Gtk::PACK_SHRINK);
    texts->pack_start(*example_, Gtk::PACK_SHRINK);
    outcomeBox->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*outcomeBox, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace quorvane

#include "app/views/discover/people_you_may_know_row.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/views/discover/colleague_tile_action.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_avatar.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Widget* suggestionCard(platform::ProviderContainer& container, const AboutYouSuggestion& s) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    const std::string key = "pymk.card." + s.id;
    card->set_name(key);
    a11y::setKey(*card, key);
    card->get_style_context()->add_class("pymk-card");
    card->set_size_request(232, -1);
    card->set_margin_top(8);
    card->set_margin_bottom(8);
    card->set_margin_start(12);
    card->set_margin_end(4);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    MAvatar::Params avatar;
    avatar.name = s.name;
    avatar.size = 40;
    avatar.excludeSemantics = true;
    auto* picture = Gtk::make_managed<MAvatar>(std::move(avatar));
    picture->set_valign(Gtk::ALIGN_START);
    top->pack_start(*picture, Gtk::PACK_SHRINK);
    auto* dismiss = Gtk::make_managed<Gtk::Button>();
    dismiss->set_name("pymk.dismiss." + s.id);
    a11y::setKey(*dismiss, "pymk.dismiss." + s.id);
    dismiss->set_relief(Gtk::RELIEF_NONE);
    dismiss->set_tooltip_text("Dismiss " + s.name);
    auto* close = Gtk::make_managed<MIcon>("close", 18);
    a11y::markIconGlyph(*close);
    dismiss->add(*close);
    a11y::setName(*dismiss, "Dismiss " + s.name);
    dismiss->set_size_request(48, 48);
    const std::string id = s.id;
    dismiss->signal_clicked().connect([&container, id] {
        platform::notifier(container, dismissedSuggestionIdsProvider)->dismiss(id);
    });
    top->pack_end(*dismiss, Gtk::PACK_SHRINK);
    card->pack_start(*top, Gtk::PACK_SHRINK);
    auto* name = Gtk::make_managed<Gtk::Label>(s.credential ? s.name + ", " + *s.credential : s.name);
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    card->pack_start(*name, Gtk::PACK_SHRINK);
    if (!s.reasonLabel.empty()) {
        auto* reason = Gtk::make_managed<Gtk::Label>(s.reasonLabel);
        reason->set_xalign(0);
        reason->set_ellipsize(Pango::ELLIPSIZE_END);
        reason->get_style_context()->add_class("dim-label");
        card->pack_start(*reason, Gtk::PACK_SHRINK);
    }
    auto* action = Gtk::make_managed<ColleagueTileAction>(container, s.id, s.name);
    action->set_halign(Gtk::ALIGN_START);
    card->pack_end(*action, Gtk::PACK_SHRINK);
    return card;
}

}  // namespace

void DismissedSuggestionIds::dismiss(const std::string& id) {
    auto next = state();
    next.insert(id);
    setState(std::move(next));
}

const platform::NotifierProvider<DismissedSuggestionIds> dismissedSuggestionIdsProvider(
    "dismissedSuggestionIdsProvider", platform::Lifetime::kept);

std::vector<AboutYouSuggestion> shownSuggestions(const std::vector<AboutYouSuggestion>& all,
                                                 const std::set<std::string>& dismissed) {
    std::vector<AboutYouSuggestion> out;
    for (const auto& s : all)
        if (!dismissed.count(s.id)) out.push_back(s);
    return out;
}

PeopleYouMayKnowRow::PeopleYouMayKnowRow(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("pymk-row");
    auto* title = Gtk::make_managed<Gtk::Label>("People you may know");
    title->set_xalign(0);
    title->set_margin_start(16);
    title->set_margin_end(16);
    title->set_margin_top(12);
    title->set_margin_bottom(8);
    title->get_style_context()->add_class("heading");
    pack_start(*title, Gtk::PACK_SHRINK);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroll->set_size_request(-1, 176);
    cards_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    cards_->set_margin_start(16);
    cards_->set_margin_end(16);
    scroll->add(*cards_);
    scroll->set_margin_bottom(8);
    pack_start(*scroll, Gtk::PACK_SHRINK);
    show_all();
    set_no_show_all(true);
    platform::ProviderBinding::watch(*this, container_, dismissedSuggestionIdsProvider,
                                     [this](const std::set<std::string>& dismissed) {
                                         dismissed_ = dismissed;
                                         refill();
                                     });
    platform::ProviderBinding::watch(*this, container_, aboutYouSuggestionsProvider,
                                     [this](const platform::AsyncValue<std::vector<AboutYouSuggestion>>& value) {
                                         suggestions_ = value.valueOrNull() ? *value.valueOrNull()
                                                                            : std::vector<AboutYouSuggestion>{};
                                         refill();
                                     });
}

void PeopleYouMayKnowRow::refill() {
    const auto shown = shownSuggestions(suggestions_, dismissed_);
    std::vector<std::string> ids;
    for (const auto& s : shown) ids.push_back(s.id);
    set_visible(!shown.empty());
    if (ids == shownIds_ && cards_->get_children().size() == ids.size()) return;
    shownIds_ = ids;
    for (auto* child : cards_->get_children()) platform::discardChild(*cards_, *child);
    for (const auto& s : shown) cards_->pack_start(*suggestionCard(container_, s), Gtk::PACK_SHRINK);
    cards_->show_all();
}

}  // namespace quorvane

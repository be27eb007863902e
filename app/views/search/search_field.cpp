#include "app/views/search/search_field.h"

#include <gdk/gdkkeysyms.h>

#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/search/search.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

SearchField::SearchField(Params params, platform::ProviderContainer* container)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), params_(std::move(params)) {
    // Plain buttons keep the base theme's dark ink in the dark theme.
    installScreenStyleOnce("search-field", "box.search-field > button { color: @on_surface; }\n");
    set_name("search-field");
    get_style_context()->add_class("search-field");
    entry_.set_name("search-field-entry");
    entry_.set_placeholder_text(params_.hint);
    entry_.set_width_chars(8);
    entry_.set_icon_from_pixbuf(MIcon::pixbuf(params_.leadingIcon, 20, 0xff5f6368));
    entry_.set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(entry_, params_.hint);
    pack_start(entry_, Gtk::PACK_EXPAND_WIDGET);
    if (params_.ask) {
        ask_ = Gtk::make_managed<Gtk::Button>();
        ask_->set_name("search-field-ask-veska");
        ask_->set_relief(Gtk::RELIEF_NONE);
        ask_->add(*Gtk::make_managed<MIcon>("auto_awesome_outlined", 20));
        ask_->set_tooltip_text("Ask Veska");
        a11y::setName(*ask_, "Ask Veska");
        ask_->set_valign(Gtk::ALIGN_CENTER);
        ask_->signal_clicked().connect([this] {
            const std::string text = platform::asciiTrim(entry_.get_text().raw());
            params_.ask(text.empty() ? std::nullopt : std::optional(text));
        });
        pack_start(*ask_, Gtk::PACK_SHRINK);
    }
    clear_.set_name("search-field-clear");
    clear_.set_relief(Gtk::RELIEF_NONE);
    auto* clearIcon = Gtk::make_managed<MIcon>("clear_rounded", 20);
    clearIcon->show();  // the button stays out of show_all
    clear_.add(*clearIcon);
    clear_.set_tooltip_text("Clear search");
    a11y::setName(clear_, "Clear search");
    clear_.set_valign(Gtk::ALIGN_CENTER);
    clear_.set_no_show_all(true);
    clear_.signal_clicked().connect([this] {
        entry_.set_text("");
        if (container_) platform::notifier(*container_, searchProvider)->clear();
    });
    pack_start(clear_, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    entry_.signal_changed().connect([this, alive] {
        if (alive) onChanged();
    });
    entry_.signal_activate().connect([this, alive] {
        if (alive) onSubmit();
    });
    entry_.signal_key_press_event().connect(
        [this](GdkEventKey* e) {
            if (e->keyval != GDK_KEY_Escape || !container_ || !hasResults_) return false;
            platform::notifier(*container_, searchProvider)->clear();
            return true;
        },
        false);
    show_all();
    if (container) start(*container);
}

SearchField::~SearchField() { lifetime_.end(); }

void SearchField::on_map() {
    Gtk::Box::on_map();
    if (container_) return;
    if (auto* c = platform::ProviderScope::of(*this)) start(*c);
}

void SearchField::start(platform::ProviderContainer& container) {
    container_ = &container;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, searchProvider, [this, alive](const SearchResults& results) {
        if (!alive) return;
        hasResults_ = !results.empty();
        clear_.set_visible(hasResults_);
    });
}

void SearchField::onChanged() {
    if (!container_) return;
    auto search = platform::notifier(*container_, searchProvider);
    const std::string text = entry_.get_text().raw();
    if (text.empty()) {
        search->clear();
        return;
    }
    auto pending = search->search(text);
    std::weak_ptr<Search> weak = search;
    pending
        .catchError([weak](std::exception_ptr) {
            if (auto s = weak.lock()) s->clear();
        })
        .ignore();
}

void SearchField::onSubmit() {
    if (!params_.ask) return;
    const std::string text = platform::asciiTrim(entry_.get_text().raw());
    if (text.empty() || hasResults_) return;
    params_.ask(text);
}

}  // namespace quorvane

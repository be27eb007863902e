#include "app/views/search/search_result_view.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include "app/views/auth/widgets/auth_styles.h"
#include "app/models/postable/text_post_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/postable/text_post_detail_dialog.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/shared/user/user_tile.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

SearchResultView::SearchResultView(platform::ProviderContainer* container, SearchSpaceTileBuilder spaceTile)
    : spaceTile_(std::move(spaceTile)), list_(Gtk::ORIENTATION_VERTICAL, 4) {
    installScreenStyleOnce("search-results",
        "#search-result-view { background-color: alpha(black, 0.32); }\n"
        "#search-result-list { background-color: @surface; border-radius: 12px; padding: 8px; }\n"
        "#search-result-list button.postable-tile { color: @on_surface; }\n");
    set_name("search-result-view");
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK);
    a11y::setName(*this, "Search results");
    list_.set_name("search-result-list");
    list_.set_valign(Gtk::ALIGN_START);
    list_.set_halign(Gtk::ALIGN_FILL);
    list_.set_margin_start(12);
    list_.set_margin_end(12);
    list_.set_margin_top(8);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("search-result-scroll");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_propagate_natural_height(true);
    scroll->set_valign(Gtk::ALIGN_START);
    scroll->add(list_);
    add(*scroll);
    show_all();
    // Shown only with results, whatever its host shows.
    set_no_show_all(true);
    hide();
    if (container) start(*container);
}

SearchResultView::~SearchResultView() { lifetime_.end(); }

void SearchResultView::on_map() {
    Gtk::EventBox::on_map();
    if (container_) return;
    if (auto* c = platform::ProviderScope::of(*this)) start(*c);
}

void SearchResultView::start(platform::ProviderContainer& container) {
    container_ = &container;
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container, currentUIDAsyncProvider, [this, alive](const auto& uid) {
        if (!alive) return;
        const std::string* id = uid.valueOrNull();
        uid_ = id ? *id : std::string();
    });
    platform::ProviderBinding::watch(*this, container, searchProvider, [this, alive](const SearchResults& results) {
        if (alive) render(results);
    });
}

bool SearchResultView::on_button_press_event(GdkEventButton* event) {
    // Only the dimmed layer itself: presses inside the list reach their tiles.
    if (event && container_ && event->window == get_window()->gobj()) {
        platform::notifier(*container_, searchProvider)->clear();
        return true;
    }
    return Gtk::EventBox::on_button_press_event(event);
}

bool SearchResultView::on_key_press_event(GdkEventKey* event) {
    if (event && event->keyval == GDK_KEY_Escape && container_) {
        platform::notifier(*container_, searchProvider)->clear();
        return true;
    }
    return Gtk::EventBox::on_key_press_event(event);
}

Gtk::Widget* SearchResultView::postEntry(const PostablePtr& post) {
    PostableTile::Options options;
    options.showDescription = true;
    if (auto* text = dynamic_cast<const TextPostModel*>(post.get())) {
        TextPostModel copy = *text;
        options.onTap = [this, copy] { TextPostDetailDialog::show(*this, copy).ignore(); };
    } else if (post->postKind() != PostKind::cases && post->postKind() != PostKind::articles) {
        options.onTap = std::function<void()>{};
    }
    if (container_) options.onLike = postableLikeAction(*container_, post);
    auto* tile = Gtk::make_managed<PostableTile>(post, uid_, options);
    tile->set_name("search-result-post-" + post->id());
    return tile;
}

void SearchResultView::render(const SearchResults& results) {
    for (Gtk::Widget* child : list_.get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    for (const auto& hit : results)
        if (const PostablePtr* post = hit.post()) list_.pack_start(*postEntry(*post), Gtk::PACK_SHRINK);
    for (const auto& hit : results)
        if (const UserModel* member = hit.member()) {
            auto* tile = Gtk::make_managed<UserTile>(*member, 56);
            tile->set_name("search-result-member-" + member->id.value_or(""));
            list_.pack_start(*tile, Gtk::PACK_SHRINK);
        }
    for (const auto& hit : results)
        if (const SpaceModel* space = hit.space())
            if (Gtk::Widget* tile = spaceTile_ ? spaceTile_(*space) : nullptr) list_.pack_start(*tile, Gtk::PACK_SHRINK);
    list_.show_all();
    const bool shown = !results.empty();
    if (shown) get_child()->show_all();
    set_visible(shown);
    if (shown != shown_) {
        shown_ = shown;
        if (shownChanged_) shownChanged_(shown);
    }
}

void fillSearchResultsHost(Gtk::Box& host, platform::ProviderContainer* container, SearchSpaceTileBuilder spaceTile) {
    Gtk::Box* target = &host;
    auto build = [target, container, spaceTile] {
        auto* view = Gtk::make_managed<SearchResultView>(container, spaceTile);
        view->onShownChanged([target](bool shown) { target->set_visible(shown); });
        target->pack_start(*view, Gtk::PACK_EXPAND_WIDGET);
        view->show_all();
        target->set_visible(view->resultsShown());
    };
    if (!container) {
        build();
        return;
    }
    // Most sessions never search: the view comes with the first results,
    // which it shows at once.
    platform::ProviderBinding::watch(host, *container, searchProvider, [build, target](const SearchResults& results) {
        if (!results.empty() && target->get_children().empty()) build();
    });
}

}  // namespace quorvane

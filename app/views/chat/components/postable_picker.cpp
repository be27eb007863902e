#include "app/views/chat/components/postable_picker.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/providers/articles/articles_provider.h"
#include "app/providers/cases/case_lists.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/base/ascii.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

PostablePicker::PostablePicker(platform::ProviderContainer& container, Params params)
    : Glib::ObjectBase("QuorvanePostablePicker"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container),
      params_(std::move(params)) {
    set_name("postable-picker");
    set_border_width(12);
    set_size_request(440, 420);
    const bool cases = params_.mediaType == MediaType::cases;
    title_ = cases ? "Select a Case" : "Select an Article";
    searchHint_ = cases ? "Search by Title/Treatment/Author" : "Search by Title/Author";
    currentUserId_ = platform::read(container_, currentUserIdProvider).value_or("");

    listing_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* title = Gtk::make_managed<Gtk::Label>(title_);
    title->set_name("postable-picker-title");
    title->set_xalign(0);
    title->get_style_context()->add_class("text-title-medium");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel->set_name("postable-picker-cancel");
    cancel->set_relief(Gtk::RELIEF_NONE);
    cancel->signal_clicked().connect([this] {
        if (params_.onCancel) params_.onCancel();
    });
    header->pack_start(*cancel, Gtk::PACK_SHRINK);
    listing_->pack_start(*header, Gtk::PACK_SHRINK);

    auto* searchRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    search_ = Gtk::make_managed<Gtk::Entry>();
    search_->set_name("postable-picker-search");
    search_->set_placeholder_text(searchHint_);
    search_->set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    a11y::nameEntryIcon(*search_, "Search");
    search_->set_size_request(-1, 40);
    a11y::setName(*search_, searchHint_);
    searchRow->pack_start(*search_, Gtk::PACK_EXPAND_WIDGET);
    clear_ = Gtk::make_managed<Gtk::Button>();
    clear_->set_name("postable-picker-clear");
    auto* x = Gtk::make_managed<Gtk::Image>();
    x->set_from_icon_name("edit-clear-symbolic", Gtk::ICON_SIZE_BUTTON);
    clear_->add(*x);
    clear_->get_style_context()->add_class("circular");
    a11y::setName(*clear_, "Clear search");
    clear_->set_no_show_all(true);
    x->show();
    clear_->signal_clicked().connect([this] { search_->set_text(""); });
    searchRow->pack_start(*clear_, Gtk::PACK_SHRINK);
    listing_->pack_start(*searchRow, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    results_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    results_->set_name("postable-picker-results");
    scroller->add(*results_);
    listing_->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*listing_, Gtk::PACK_EXPAND_WIDGET);

    confirm_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    confirm_->set_name("postable-picker-confirm");
    confirm_->set_no_show_all(true);
    pack_start(*confirm_, Gtk::PACK_EXPAND_WIDGET);
    show_all();

    platform::ProviderBinding::watch(*this, container_, postablePickerControllerProvider(params_.mediaType),
                                     [this](const PostablePickerState& state) { show(state); });
    // The field's changes search only once the first frame is drawn.
    platform::addPostFrameCallback(lifetime_.guard([this] {
        search_->signal_changed().connect([this] {
            clear_->set_visible(!search_->get_text().empty());
            if (auto c = controller()) c->searchPostables(search_->get_text().raw());
        });
    }));
}

PostablePicker::~PostablePicker() { lifetime_.end(); }

std::shared_ptr<PostablePickerController> PostablePicker::controller() {
    return platform::notifier(container_, postablePickerControllerProvider(params_.mediaType));
}

void PostablePicker::show(const PostablePickerState& state) {
    const std::string text = search_->get_text().raw();
    const std::string highlight = g_utf8_strlen(text.c_str(), -1) >= 2 ? text : "";
    if (state.selectedPostable) {
        confirming_ = true;
        listing_->hide();
        for (Gtk::Widget* child : confirm_->get_children()) delete child;
        auto* handle = Gtk::make_managed<BottomSheetDragIndicator>();
        handle->set_halign(Gtk::ALIGN_CENTER);
        confirm_->pack_start(*handle, Gtk::PACK_SHRINK);
        PostableTile::Options options;
        options.onTap = std::function<void()>();
        options.commentCount = 0;
        options.showDescription = true;
        confirm_->pack_start(*Gtk::make_managed<PostableTile>(state.selectedPostable, currentUserId_, options),
                             Gtk::PACK_SHRINK);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->set_homogeneous(true);
        auto* back = Gtk::make_managed<Gtk::Button>("Back");
        back->set_name("postable-picker-back");
        back->set_size_request(-1, 56);
        back->signal_clicked().connect([this] {
            if (auto c = controller()) c->clearSelection();
        });
        row->pack_start(*back, Gtk::PACK_EXPAND_WIDGET);
        auto* ok = Gtk::make_managed<Gtk::Button>(params_.confirmLabel);
        ok->set_name("postable-picker-confirm-button");
        ok->set_size_request(-1, 56);
        ok->get_style_context()->add_class("suggested-action");
        PostablePtr chosen = state.selectedPostable;
        ok->signal_clicked().connect([this, chosen] {
            SentryService::instance().captureUIEvent("SendPostableButtonPressed");
            if (params_.onSelected) params_.onSelected(chosen);
        });
        row->pack_start(*ok, Gtk::PACK_EXPAND_WIDGET);
        confirm_->pack_start(*row, Gtk::PACK_SHRINK);
        auto* bottom = Gtk::make_managed<Gtk::Box>();
        bottom->set_size_request(-1, 16);
        confirm_->pack_start(*bottom, Gtk::PACK_SHRINK);
        // show_all stops at a widget that does not show with its parent:
        // the step's own children are shown one by one.
        for (Gtk::Widget* child : confirm_->get_children()) child->show_all();
        confirm_->show();
        ok->grab_focus();
        return;
    }
    const bool wasConfirming = confirming_;
    confirming_ = false;
    confirm_->hide();
    listing_->show();
    if (wasConfirming) search_->grab_focus();
    // The list is redrawn only when what it shows changed.
    if (drawn_ && !wasConfirming && shown_ == state.filteredPostables && shownError_ == state.error &&
        shownHighlight_ == highlight)
        return;
    drawn_ = true;
    shown_ = state.filteredPostables;
    shownError_ = state.error;
    shownHighlight_ = highlight;
    for (Gtk::Widget* child : results_->get_children()) delete child;
    if (state.error && state.postables.empty()) {
        // A failed list says so and offers a new try, rather than claiming
        // there is nothing to share.
        MEmptyState::Params p;
        p.title = kLoadFailed;
        p.message = "Check your connection and try again.";
        p.actionLabel = "Try again";
        p.actionKey = "postable-picker-retry";
        p.onAction = [this] {
            container_.invalidate(postableControllerProvider.def());
            container_.invalidate(postablePickerControllerProvider(params_.mediaType).def());
        };
        p.compact = true;
        results_->pack_start(*Gtk::make_managed<MEmptyState>(p), Gtk::PACK_SHRINK);
    } else if (state.filteredPostables.empty()) {
        MEmptyState::Params p;
        p.title = kEmptyTitle;
        p.message = platform::asciiTrim(text).empty() ? kNothingYet : kNoMatch;
        p.compact = true;
        results_->pack_start(*Gtk::make_managed<MEmptyState>(p), Gtk::PACK_SHRINK);
    } else {
        for (const PostablePtr& post : state.filteredPostables) {
            PostableTile::Options options;
            options.highlightText = highlight;
            options.commentCount = 0;
            options.showDescription = true;
            options.onTap = std::function<void()>([this, post] {
                if (params_.selectOnTap) {
                    if (params_.onSelected) params_.onSelected(post);
                } else if (auto c = controller()) {
                    c->selectPostable(post);
                }
            });
            results_->pack_start(*Gtk::make_managed<PostableTile>(post, currentUserId_, options), Gtk::PACK_SHRINK);
        }
    }
    results_->show_all();
}

platform::Future<std::optional<PostablePtr>> showPostablePicker(Gtk::Widget& context,
                                                                platform::ProviderContainer& container,
                                                                MediaType mediaType, bool selectOnTap,
                                                                std::string confirmLabel) {
    return platform::showBottomSheet<PostablePtr>(
        context, [&container, mediaType, selectOnTap, confirmLabel](std::shared_ptr<platform::DialogHandle<PostablePtr>> handle) {
            std::weak_ptr<platform::DialogHandle<PostablePtr>> weak = handle;
            PostablePicker::Params p;
            p.mediaType = mediaType;
            p.selectOnTap = selectOnTap;
            p.confirmLabel = confirmLabel;
            p.onSelected = [weak](PostablePtr post) {
                if (auto h = weak.lock()) h->close(std::move(post));
            };
            p.onCancel = [weak] {
                if (auto h = weak.lock()) h->dismiss();
            };
            return Gtk::make_managed<PostablePicker>(container, p);
        });
}

}  // namespace quorvane

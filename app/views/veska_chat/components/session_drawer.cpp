#include "app/views/veska_chat/components/session_drawer.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/markup.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/utils/unicode_text.h"
#include "app/views/veska_chat/controller/veska_chat_controller.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/counted_text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/popover_menu.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/discard_child.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kSessionListCss =
    ".veska-sessions-heading { font-size: 16px; font-weight: 600; }\n"
    ".veska-sessions-new, .veska-sessions-new label { color: @primary; }\n"
    ".veska-sessions-new label { font-weight: 600; }\n"
    ".veska-sessions-group { font-size: 12px; font-weight: 600; color: @on_surface_variant; }\n"
    ".veska-sessions-empty { color: alpha(@on_surface, 0.6); }\n"
    ".veska-session-active { background-color: alpha(@primary, 0.08); }\n"
    ".veska-session-ago { font-size: 12px; color: @on_surface_variant; }\n";

void sessionListStyles() { installScreenStyleOnce("veska-session-list", kSessionListCss); }

void sessionListClass(Gtk::Widget& w, const char* cls) { w.get_style_context()->add_class(cls); }

std::shared_ptr<VeskaChatController> sessionListController(platform::ProviderContainer& container) {
    return platform::notifier(container, veskaChatControllerProvider);
}

Gtk::Label* sessionListLabel(const std::string& text, const char* cls) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->set_single_line_mode(true);
    if (cls) sessionListClass(*l, cls);
    return l;
}

}  // namespace

VeskaSessionList::VeskaSessionList(platform::ProviderContainer& container, Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), options_(std::move(options)),
      sessions_(veskaNoSessions()) {
    sessionListStyles();
    set_name("veska-session-list");

    heading_.set_text("Conversations");
    heading_.set_xalign(0);
    heading_.set_margin_start(16);
    heading_.set_margin_top(16);
    heading_.set_margin_end(16);
    heading_.set_margin_bottom(8);
    sessionListClass(heading_, "veska-sessions-heading");
    a11y::setRole(heading_, ATK_ROLE_HEADING);
    pack_start(heading_, Gtk::PACK_SHRINK);

    auto* newRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* plus = Gtk::make_managed<MIcon>("add_comment_outlined", 20);
    sessionListClass(*plus, "veska-sessions-new");
    a11y::exclude(*plus);
    newRow->pack_start(*plus, Gtk::PACK_SHRINK);
    newRow->pack_start(*sessionListLabel("New chat", nullptr), Gtk::PACK_EXPAND_WIDGET);
    newChat_.add(*newRow);
    newChat_.set_relief(Gtk::RELIEF_NONE);
    newChat_.set_name("veska-session-new-chat");
    sessionListClass(newChat_, "veska-sessions-new");
    a11y::setName(newChat_, "New chat");
    newChat_.signal_clicked().connect([this] {
        sessionListController(container_)->startNewChat();
        if (options_.onSelected) options_.onSelected();
    });
    pack_start(newChat_, Gtk::PACK_SHRINK);

    filter_.set_name("veska-session-filter");
    filter_.set_placeholder_text("Filter conversations");
    filter_.set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    a11y::nameEntryIcon(filter_, "Search");
    filter_.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
    filter_.set_margin_start(16);
    filter_.set_margin_end(16);
    filter_.set_margin_bottom(8);
    filter_.set_activates_default(false);
    a11y::setName(filter_, "Filter conversations");
    filter_.signal_changed().connect([this] {
        const bool hasQuery = !text::isBlank(filter_.get_text().raw());
        if (hasQuery) {
            filter_.set_icon_from_icon_name("window-close-symbolic", Gtk::ENTRY_ICON_SECONDARY);
            filter_.set_icon_tooltip_text("Clear filter", Gtk::ENTRY_ICON_SECONDARY);
        } else {
            filter_.unset_icon(Gtk::ENTRY_ICON_SECONDARY);
        }
        rebuild();
    });
    filter_.signal_icon_press().connect([this](Gtk::EntryIconPosition position, const GdkEventButton*) {
        if (position == Gtk::ENTRY_ICON_SECONDARY) filter_.set_text("");
    });
    pack_start(filter_, Gtk::PACK_SHRINK);
    pack_start(divider_, Gtk::PACK_SHRINK);

    list_.set_selection_mode(Gtk::SELECTION_NONE);
    list_.set_activate_on_single_click(true);
    list_.set_name("veska-session-rows");
    a11y::setName(list_, "Conversations");
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        const std::string* id = static_cast<const std::string*>(row->get_data("veska-session-id"));
        if (!id) return;
        auto opening = sessionListController(container_)->switchSession(*id);
        (void)opening;
        if (options_.onSelected) options_.onSelected();
    });
    // A heading above every row whose day differs from the row before it;
    // headings are not rows, so the arrow keys pass over them.
    list_.set_header_func([](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
        const int group = GPOINTER_TO_INT(row->get_data("veska-session-group"));
        const int previous = before ? GPOINTER_TO_INT(before->get_data("veska-session-group")) : 0;
        if (group == 0 || group == previous) {
            if (row->get_header()) row->unset_header();
            return;
        }
        if (row->get_header()) return;
        auto* label = sessionListLabel(veskaSessionGroupLabel(static_cast<VeskaSessionGroup>(group - 1)),
                                       "veska-sessions-group");
        label->set_margin_start(16);
        label->set_margin_top(16);
        label->set_margin_end(16);
        label->set_margin_bottom(4);
        a11y::setRole(*label, ATK_ROLE_HEADING);
        label->show();
        row->set_header(*label);
    });
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.add(list_);
    empty_.set_halign(Gtk::ALIGN_CENTER);
    empty_.set_valign(Gtk::ALIGN_CENTER);
    empty_.set_name("veska-session-empty");
    sessionListClass(empty_, "veska-sessions-empty");
    body_.add(scroll_, "rows");
    body_.add(empty_, "empty");
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();

    platform::ProviderBinding::watch(*this, container_, veskaChatControllerProvider,
                                     [this](const VeskaChatState& state) { onState(state); });
    if (options_.refreshOnOpen) {
        platform::addPostFrameCallback(lifetime_.guard([this] {
            auto refreshing = sessionListController(container_)->refreshSessions();
            (void)refreshing;
        }));
    }
}

VeskaSessionList::~VeskaSessionList() { lifetime_.end(); }

std::string VeskaSessionList::rowName(const std::string& sessionId) { return "veska-session-" + sessionId; }
std::string VeskaSessionList::menuName(const std::string& sessionId) { return "veska-session-menu-" + sessionId; }

std::string VeskaSessionList::emptyText() const {
    return body_.get_visible_child_name() == "empty" ? std::string(empty_.get_text()) : std::string();
}

void VeskaSessionList::onState(const VeskaChatState& state) {
    // Only the session list and the open session matter here; a stream's
    // publications leave the rows alone.
    if (shown_ && state.sessions == sessions_ && state.sessionId == openSessionId_) return;
    shown_ = true;
    sessions_ = state.sessions;
    openSessionId_ = state.sessionId;
    rebuild();
}

void VeskaSessionList::rebuild() {
    // Keep the keyboard where it was when the rows are made again.
    std::optional<std::string> focusedId;
    bool menuFocused = false;
    if (Gtk::Window* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        for (Gtk::Widget* w = window->get_focus(); w; w = w->get_parent()) {
            if (w == &list_) break;
            if (auto* row = dynamic_cast<Gtk::ListBoxRow*>(w)) {
                if (auto* id = static_cast<const std::string*>(row->get_data("veska-session-key"))) focusedId = *id;
                menuFocused = window->get_focus() != row;
                break;
            }
        }
    }
    for (Gtk::Widget* child : list_.get_children())
        if (dynamic_cast<Gtk::ListBoxRow*>(child)) platform::discardChild(list_, *child);
    const std::vector<Json> listed = veskaFilterSessions(*sessions_, filter_.get_text().raw());
    const platform::DateTime now = platform::DateTime::fromWallTime(platform::EventLoop::current().wallNow());
    Gtk::Widget* refocus = nullptr;
    for (const Json& session : listed) {
        const std::string id = veskaSessionIdOf(session);
        Gtk::Widget* row = sessionRow(session, !id.empty() && openSessionId_ == id);
        row->set_data("veska-session-group", GINT_TO_POINTER(static_cast<int>(veskaSessionGroupOf(session, now)) + 1));
        list_.append(*row);
        if (focusedId && !id.empty() && *focusedId == id) refocus = row;
    }
    if (listed.empty()) {
        empty_.set_text(sessions_->empty() ? "No conversations yet" : "No matching conversations");
        body_.set_visible_child("empty");
    } else {
        body_.set_visible_child("rows");
    }
    list_.show_all();
    if (refocus) {
        if (menuFocused) {
            if (auto* box = dynamic_cast<Gtk::Bin*>(refocus))
                if (auto* inner = dynamic_cast<Gtk::Box*>(box->get_child()))
                    for (Gtk::Widget* c : inner->get_children())
                        if (dynamic_cast<Gtk::Button*>(c)) refocus = c;
        }
        refocus->grab_focus();
    }
}

Gtk::Widget* VeskaSessionList::sessionRow(const Json& session, bool active) {
    const std::string id = veskaSessionIdOf(session);
    const std::string title = VeskaSessionSummary::titleOf(session);
    const std::optional<std::string> ago = VeskaSessionSummary::updatedAgoOf(session);

    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->set_name(rowName(id));
    row->set_activatable(!id.empty());
    row->set_data("veska-session-key", new std::string(id), [](void* p) { delete static_cast<std::string*>(p); });
    if (!id.empty())
        row->set_data("veska-session-id", new std::string(id), [](void* p) { delete static_cast<std::string*>(p); });
    if (active) sessionListClass(*row, "veska-session-active");
    a11y::setName(*row, ago ? title + ", " + *ago : title);
    a11y::setSelection(*row, true, active);

    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    line->set_margin_start(16);
    line->set_margin_end(8);
    line->set_margin_top(6);
    line->set_margin_bottom(6);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*sessionListLabel(title, nullptr), Gtk::PACK_SHRINK);
    if (ago) texts->pack_start(*sessionListLabel(*ago, "veska-session-ago"), Gtk::PACK_SHRINK);
    texts->set_valign(Gtk::ALIGN_CENTER);
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

    // A session without an id opens nothing and offers no menu.
    if (!id.empty()) {
        auto* menu = Gtk::make_managed<Gtk::Button>();
        menu->add(*Gtk::make_managed<MIcon>("more_vert", 20));
        menu->set_relief(Gtk::RELIEF_NONE);
        menu->set_tooltip_text("Conversation options");
        menu->set_name(menuName(id));
        a11y::setName(*menu, "Conversation options");
        menu->set_valign(Gtk::ALIGN_CENTER);
        menu->signal_clicked().connect([this, menu, session] { openMenu(*menu, session); });
        line->pack_end(*menu, Gtk::PACK_SHRINK);
        row->signal_key_press_event().connect(
            [this, menu, session](GdkEventKey* event) {
                const bool shiftF10 = event->keyval == GDK_KEY_F10 && (event->state & GDK_SHIFT_MASK);
                if (event->keyval != GDK_KEY_Menu && !shiftF10) return false;
                openMenu(*menu, session);
                return true;
            },
            false);
    }
    row->add(*line);
    return row;
}

void VeskaSessionList::openMenu(Gtk::Widget& anchor, const Json& session) {
    auto picking = platform::showPopoverMenu(anchor, {{"rename", "Rename"}, {"delete", "Delete", true, true}});
    auto picked = picking.then(lifetime_.guard([this, session](const std::optional<std::string>& picked) {
        if (!picked) return;
        if (*picked == "rename") {
            auto renaming = renameFromMenu(session);
            (void)renaming;
        } else if (*picked == "delete") {
            auto deleting = deleteFromMenu(session);
            (void)deleting;
        }
    }));
    (void)picked;
}

platform::Future<void> VeskaSessionList::renameFromMenu(Json session) {
    auto alive = lifetime_.token();
    platform::SnackbarHost* notices = platform::SnackbarHost::of(*this);
    const std::string id = veskaSessionIdOf(session);
    const std::string title = VeskaSessionSummary::titleOf(session);
    platform::DialogOptions options;
    options.title = "Rename Conversation";
    auto asking = platform::showDialog<std::string>(
        *this,
        [title](std::shared_ptr<platform::DialogHandle<std::string>> handle) -> Gtk::Widget* {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            box->set_name("veska-rename-dialog");
            auto* label = Gtk::make_managed<Gtk::Label>("Title");
            label->set_xalign(0);
            box->pack_start(*label, Gtk::PACK_SHRINK);
            platform::CountedTextParams params;
            params.maxLength = 200;
            params.text = title;
            params.accessibleName = "Title";
            auto* field = Gtk::make_managed<platform::CountedEntry>(params);
            field->set_name("veska-rename-field");
            box->pack_start(*field, Gtk::PACK_SHRINK);
            auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            buttons->set_halign(Gtk::ALIGN_END);
            auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
            cancel->set_name("veska-rename-cancel");
            auto* save = Gtk::make_managed<Gtk::Button>("Save");
            save->set_name("veska-rename-save");
            std::weak_ptr<platform::DialogHandle<std::string>> weak = handle;
            cancel->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->dismiss();
            });
            auto saveNow = [weak, field] {
                if (auto h = weak.lock()) h->close(field->text());
            };
            save->signal_clicked().connect(saveNow);
            field->entry().signal_activate().connect(saveNow);
            buttons->pack_start(*cancel, Gtk::PACK_SHRINK);
            buttons->pack_start(*save, Gtk::PACK_SHRINK);
            box->pack_start(*buttons, Gtk::PACK_SHRINK);
            field->entry().signal_map().connect([field] { field->entry().grab_focus(); });
            return box;
        },
        options);
    auto text = co_await std::move(asking);
    if (!text || !alive) co_return;
    auto renaming = sessionListController(container_)->renameSession(id, *text);
    const auto accepted = co_await std::move(renaming);
    if (accepted || !alive || !notices) co_return;
    platform::SnackbarOptions notice;
    notice.message = "Failed to rename conversation";
    notice.duration = std::chrono::seconds(4);
    auto shown = notices->showSnackbar(std::move(notice));
    (void)shown;
}

platform::Future<void> VeskaSessionList::deleteFromMenu(Json session) {
    auto alive = lifetime_.token();
    const std::string id = veskaSessionIdOf(session);
    platform::ConfirmationOptions options;
    options.title = "Delete Conversation";
    options.message = "Are you sure you want to delete this conversation? This action cannot be undone.";
    options.confirmLabel = "Delete";
    options.cancelLabel = "Cancel";
    options.destructive = true;
    auto asking = platform::showConfirmationDialog(*this, std::move(options));
    const auto confirmed = co_await std::move(asking);
    if (!confirmed || !alive) co_return;
    auto deleting = sessionListController(container_)->deleteSession(id);
    (void)deleting;
}

VeskaSessionDrawer::VeskaSessionDrawer(platform::ProviderContainer& container, std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("veska-session-drawer");
    list_ = Gtk::make_managed<VeskaSessionList>(container, VeskaSessionList::Options{std::move(close), true});
    pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

}  // namespace quorvane

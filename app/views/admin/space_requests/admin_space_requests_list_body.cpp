#include "app/views/admin/space_requests/admin_space_requests_list_body.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include "app/config/router/records/spaces.h"
#include "app/views/admin/admin_scope.h"
#include "app/views/admin/space_requests/admin_space_requests_providers.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/state_views.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/base/ascii.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {
namespace {

using Body = AdminSpaceRequestsListBody;
using Requests = std::vector<SpaceRequestModel>;

struct SpaceRequestStatusOption {
    const char* value;
    const char* label;
};
constexpr SpaceRequestStatusOption kSpaceRequestStatusOptions[] = {
    {"", "All"}, {"pending", "Pending"}, {"contacted", "Contacted"}, {"approved", "Approved"}, {"closed", "Closed"}};

Gtk::Label* spaceRequestLabel(const std::string& text, const char* styleClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    if (styleClass) label->get_style_context()->add_class(styleClass);
    return label;
}

void clearSpaceRequestBox(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
}

AdminSpaceRequestsQuery queryOfFilter(const std::string& filter) { return AdminSpaceRequestsQuery{filter, 50, 0}; }

}  // namespace

// ---------------------------------------------------------------------------

std::string Body::_humanOrgType(const std::string& orgType) {
    if (orgType.empty()) return "Other";
    std::string out;
    std::size_t start = 0;
    while (start <= orgType.size()) {
        const std::size_t end = std::min(orgType.find('_', start), orgType.size());
        std::string part = orgType.substr(start, end - start);
        if (!part.empty()) {
            part[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
            if (!out.empty()) out += ' ';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

std::string Body::_relativeTime(const platform::DateTime& then, const platform::DateTime& now) {
    const std::int64_t us = now.toUtc().difference(then.toUtc()).count();
    const std::int64_t minutes = us / 60'000'000;
    if (minutes < 1) return "just now";
    if (minutes < 60) return std::to_string(minutes) + "m ago";
    const std::int64_t hours = minutes / 60;
    if (hours < 24) return std::to_string(hours) + "h ago";
    const std::int64_t days = hours / 24;
    if (days < 30) return std::to_string(days) + "d ago";
    const std::int64_t months = days / 30;
    // 360 to 364 days are not yet a year.
    if (months < 12 || days < 365) return std::to_string(months) + "mo ago";
    return std::to_string(days / 365) + "y ago";
}

std::string Body::_filterLabel(const std::string& filter) {
    for (const auto& option : kSpaceRequestStatusOptions)
        if (filter == option.value) return option.label;
    return "All";
}

// ---------------------------------------------------------------------------

std::string Body::StatusBadge::styleFor(const std::string& status) {
    if (status == "pending" || status == "contacted" || status == "approved") return "space-request-badge-" + status;
    return "space-request-badge-closed";
}

Body::StatusBadge::StatusBadge(const std::string& status) : Gtk::Label(status) {
    get_style_context()->add_class("space-request-badge");
    get_style_context()->add_class(styleFor(status));
    set_valign(Gtk::ALIGN_CENTER);
}

Body::RequestCard::RequestCard(const SpaceRequestModel& request, const platform::Clock& clock,
                                 std::function<void()> onTap) {
    set_name("space-request-card-" + request.id);
    get_style_context()->add_class("space-request-card");
    set_relief(Gtk::RELIEF_NONE);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* first = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* name = spaceRequestLabel(request.orgName, "space-request-title");
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_lines(1);
    first->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    first->pack_end(*Gtk::make_managed<StatusBadge>(request.status), Gtk::PACK_SHRINK);
    column->pack_start(*first, Gtk::PACK_SHRINK);
    if (request.orgType && !request.orgType->empty())
        column->pack_start(*spaceRequestLabel(_humanOrgType(*request.orgType), "admin-console-muted"), Gtk::PACK_SHRINK);
    auto* last = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    last->pack_start(*Gtk::make_managed<MIcon>("mail", 14), Gtk::PACK_SHRINK);
    auto* email = spaceRequestLabel(request.contactEmail, "space-request-small");
    email->set_ellipsize(Pango::ELLIPSIZE_END);
    last->pack_start(*email, Gtk::PACK_EXPAND_WIDGET);
    last->pack_end(*spaceRequestLabel(_relativeTime(request.createdAt, clock.now()), "admin-console-muted"),
                   Gtk::PACK_SHRINK);
    column->pack_start(*last, Gtk::PACK_SHRINK);
    add(*column);
    a11y::setName(*this, request.orgName + ", " + request.status);
    signal_clicked().connect(std::move(onTap));
}

// ---------------------------------------------------------------------------

Body::AdminSpaceRequestsListBody(platform::ProviderContainer* container) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("admin-space-requests");
    std::vector<platform::ChoiceOption> options;
    for (const auto& option : kSpaceRequestStatusOptions)
        options.push_back({.id = option.value[0] ? option.value : "all", .label = option.label});
    chips_ = Gtk::make_managed<platform::ChoiceChips>(platform::ChoiceChips::Params{
        .options = std::move(options),
        .selected = filter_,
        .allowClear = false,
        .accessibleName = "Request status",
        .onChanged = [this](const std::optional<std::string>& id) {
            if (id) setFilter(*id == "all" ? std::string() : *id);
        }});
    chips_->set_name("space-request-chips");
    auto* chipScroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    chipScroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    chipScroller->set_propagate_natural_height(true);
    chips_->set_margin_start(16);
    chips_->set_margin_end(16);
    chips_->set_margin_top(12);
    chips_->set_margin_bottom(12);
    chipScroller->add(*chips_);
    pack_start(*chipScroller, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    stack_.set_name("space-request-list-area");
    stack_.set_vexpand(true);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("space-request-loading");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    a11y::setName(*spinner, "Loading requests");
    stack_.add(*spinner, "loading");

    auto* failed = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    failed->set_name("space-request-error");
    failed->set_halign(Gtk::ALIGN_CENTER);
    failed->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<MIcon>("error_outline", 48);
    icon->get_style_context()->add_class("admin-console-error");
    failed->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* sentence = Gtk::make_managed<Gtk::Label>("Couldn't load requests. Check your connection and try again.");
    sentence->set_justify(Gtk::JUSTIFY_CENTER);
    sentence->set_line_wrap(true);
    failed->pack_start(*sentence, Gtk::PACK_SHRINK);
    auto* retry = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Retry",
        .onPressed = [this] {
            if (container_) platform::invalidateFamily(*container_, adminSpaceRequestsListProvider);
        },
        .variant = MButtonVariant::tertiary,
        .key = "space-request-retry"});
    retry->set_halign(Gtk::ALIGN_CENTER);
    failed->pack_start(*retry, Gtk::PACK_SHRINK);
    stack_.add(*failed, "error");

    emptySlot_.set_name("space-request-empty");
    emptySlot_.set_valign(Gtk::ALIGN_CENTER);
    stack_.add(emptySlot_, "empty");

    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_name("space-request-list");
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    listColumn_.set_margin_start(16);
    listColumn_.set_margin_end(16);
    listColumn_.set_margin_top(12);
    listColumn_.set_margin_bottom(16);
    scrolled->add(listColumn_);
    auto alive = lifetime_.token();
    auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive]() -> platform::Future<void> {
        if (!alive || !container_) return platform::makeReadyFuture();
        platform::invalidateFamily(*container_, adminSpaceRequestsListProvider);
        return platform::settled(platform::readFuture(*container_, adminSpaceRequestsListProvider(queryOfFilter(filter_))),
                                 "space requests reload");
    });
    stack_.add(*pull, "list");
    pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    stack_.set_visible_child("loading");
    adminBuildWhenScoped(*this, container, lifetime_, [this](platform::ProviderContainer& c) { build(c); });
}

Body::~AdminSpaceRequestsListBody() {
    watch_.close();
    lifetime_.end();
}

const platform::Clock& Body::clock() const { return clock_ ? *clock_ : platform::Clock::system(); }

void Body::build(platform::ProviderContainer& container) {
    container_ = &container;
    watchList();
    render();
}

void Body::setFilter(const std::string& status) {
    if (status == filter_) return;
    filter_ = status;
    if (chips_) chips_->setSelected(status.empty() ? std::string("all") : status);
    watchList();
    render();
}

void Body::watchList() {
    if (!container_) return;
    watch_.close();
    auto alive = lifetime_.token();
    watch_ = platform::listen(*container_, adminSpaceRequestsListProvider(queryOfFilter(filter_)),
                              [this, alive](const auto*, const auto&) {
                                  if (!alive || renderQueued_) return;
                                  renderQueued_ = true;
                                  platform::EventLoop::current().post([this, alive] {
                                      if (!alive) return;
                                      renderQueued_ = false;
                                      render();
                                  });
                              });
}

void Body::render() {
    if (!container_) return;
    const auto v = platform::read(*container_, adminSpaceRequestsListProvider(queryOfFilter(filter_)));
    const std::string state = adminStateOf(v);
    if (state == "loading") {
        stack_.set_visible_child("loading");
        return;
    }
    if (state == "error") {
        stack_.set_visible_child("error");
        return;
    }
    const Requests& requests = *v.valueOrNull();
    if (requests.empty()) {
        clearSpaceRequestBox(emptySlot_);
        const std::string label = _filterLabel(filter_);
        emptySlot_.pack_start(*Gtk::make_managed<EmptyStateView>(EmptyStateView::Params{
                                  .title = "No requests",
                                  .message = label == "All" ? "No space requests have been submitted yet."
                                                            : "No requests with status \"" + label + "\".",
                                  .icon = "inbox"}),
                              Gtk::PACK_SHRINK);
        emptySlot_.show_all();
        stack_.set_visible_child("empty");
        return;
    }
    clearSpaceRequestBox(listColumn_);
    auto alive = lifetime_.token();
    for (const SpaceRequestModel& request : requests)
        listColumn_.pack_start(*Gtk::make_managed<RequestCard>(request, clock(),
                                                                [this, alive, request] {
                                                                    if (alive) _openDetail(request).ignore();
                                                                }),
                               Gtk::PACK_SHRINK);
    listColumn_.show_all();
    stack_.set_visible_child("list");
}

platform::Future<void> Body::_openDetail(SpaceRequestModel request) {
    if (!container_) co_return;
    auto alive = lifetime_.token();
    platform::ProviderContainer* container = container_;
    const platform::Clock* clock = &this->clock();
    platform::DraggableSheetOptions options;
    options.title = request.orgName;
    options.snaps = {.initial = 0.85, .lowest = 0.85, .highest = 0.95};
    auto showing = platform::showDraggableSheet<_SheetResult>(
        *this,
        [container, request, clock](std::shared_ptr<platform::SheetHandle<_SheetResult>> handle) -> Gtk::Widget* {
            return Gtk::make_managed<RequestDetailSheet>(*container, request, handle, *clock);
        },
        options);
    const std::optional<_SheetResult> result = co_await std::move(showing);
    if (!result || !alive) co_return;
    platform::invalidateFamily(*container, adminSpaceRequestsListProvider);
    if (!result->spaceId) co_return;
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) co_return;
    Gtk::Widget* self = this;
    const std::string spaceId = *result->spaceId;
    platform::SnackbarOptions snack;
    snack.message = "Space created for " + request.orgName + ".";
    snack.persistent = true;
    snack.actionLabel = "Open";
    snack.name = "space-request-created";
    snack.onAction = [self, alive, spaceId] {
        if (!alive) return;
        SpaceDetailPageRoute route;
        route.spaceId = spaceId;
        if (platform::Router* router = platform::routerOf(*self)) router->push(route.location()).ignore();
    };
    host->showSnackbar(std::move(snack));
}

// ---------------------------------------------------------------------------

Body::RequestDetailSheet::RequestDetailSheet(platform::ProviderContainer& container, SpaceRequestModel request,
                                               std::shared_ptr<platform::SheetHandle<_SheetResult>> handle,
                                               const platform::Clock& clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      request_(std::move(request)),
      handle_(handle),
      _status(request_.status) {
    set_name("space-request-sheet");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_margin_start(24);
    column->set_margin_end(24);
    column->set_margin_bottom(24);
    auto* indicator = Gtk::make_managed<BottomSheetDragIndicator>();
    indicator->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*indicator, Gtk::PACK_SHRINK);
    column->pack_start(*spaceRequestLabel(request_.orgName, "space-request-headline"), Gtk::PACK_SHRINK);
    column->pack_start(*spaceRequestLabel("Submitted " + _relativeTime(request_.createdAt, clock.now()),
                                          "admin-console-muted"),
                       Gtk::PACK_SHRINK);
    auto kv = [column](const std::string& label, const std::string& value) {
        auto* block = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        block->pack_start(*spaceRequestLabel(label, "admin-console-muted"), Gtk::PACK_SHRINK);
        auto* shown = spaceRequestLabel(value, nullptr);
        shown->set_selectable(true);
        shown->set_line_wrap(true);
        block->pack_start(*shown, Gtk::PACK_SHRINK);
        column->pack_start(*block, Gtk::PACK_SHRINK);
    };
    kv("Organization type", _humanOrgType(request_.orgType.value_or("")));
    kv("Contact email", request_.contactEmail);
    if (request_.expectedMembers) kv("Expected members", std::to_string(*request_.expectedMembers));
    if (request_.message && !request_.message->empty()) kv("Message", *request_.message);
    kv("Requester user id", request_.requesterUserId);
    if (request_.contactedAt) kv("Contacted", _relativeTime(*request_.contactedAt, clock.now()));
    if (request_.closedAt) kv("Closed", _relativeTime(*request_.closedAt, clock.now()));
    column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    column->pack_start(*spaceRequestLabel("Status", "admin-console-strong"), Gtk::PACK_SHRINK);
    _statusDropDown.set_name("space-request-status");
    _statusDropDown.set_halign(Gtk::ALIGN_START);
    a11y::setName(_statusDropDown, "Status");
    fillStatusItems();
    _statusDropDown.signal_changed().connect([this] {
        if (filling_) return;
        const std::string chosen = _statusDropDown.get_active_id();
        if (chosen.empty() || chosen == _status) return;
        _status = chosen;
        fillStatusItems();
        render();
    });
    column->pack_start(_statusDropDown, Gtk::PACK_SHRINK);
    column->pack_start(*spaceRequestLabel("Internal notes", "admin-console-strong"), Gtk::PACK_SHRINK);
    _notesController = Gtk::make_managed<platform::CountedTextView>(
        platform::CountedTextParams{.maxLength = 4000,
                                    .text = request_.notes.value_or(""),
                                    .accessibleName = "Internal notes",
                                    .onChanged = {}},
        3, 8);
    _notesController->set_name("space-request-notes");
    _notesController->view().set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    _notesController->view().set_tooltip_text("Visible to admins only");
    _notesController->view().get_style_context()->add_class("space-request-notes");
    column->pack_start(*_notesController, Gtk::PACK_SHRINK);
    auto* hint = spaceRequestLabel("Visible to admins only", "admin-console-muted");
    column->pack_start(*hint, Gtk::PACK_SHRINK);
    column->pack_start(errorSlot_, Gtk::PACK_SHRINK);
    column->pack_start(approveSlot_, Gtk::PACK_SHRINK);
    buttonsSlot_.set_homogeneous(true);
    column->pack_start(buttonsSlot_, Gtk::PACK_SHRINK);

    auto alive = lifetime_.token();
    guard_ = Gtk::make_managed<UnsavedChangesGuard>(
        UnsavedChangesGuard::Params{
            .isDirty = [this, alive] { return alive && hasUnsavedChanges(); },
            .title = "Discard your changes?",
            .message = "The status and notes you changed for this request have not been saved.",
            .discardLabel = "Discard"},
        *column);
    pack_start(*guard_, Gtk::PACK_EXPAND_WIDGET);
    // Escape and the scrim ask first while something is unsaved.
    signal_key_press_event().connect(
        [this, alive](GdkEventKey* event) {
            if (!alive || event->keyval != GDK_KEY_Escape || busy() || !hasUnsavedChanges()) return false;
            leave().ignore();
            return true;
        },
        false);
    _notesController->view().get_buffer()->signal_changed().connect([this, alive] {
        if (alive) render();
    });
    render();
    show_all();
}

Body::RequestDetailSheet::~RequestDetailSheet() { lifetime_.end(); }

bool Body::RequestDetailSheet::hasUnsavedChanges() const {
    return _status != request_.status ||
           _notesController->text() != request_.notes.value_or("");
}

void Body::RequestDetailSheet::fillStatusItems() {
    filling_ = true;
    _statusDropDown.remove_all();
    _statusDropDown.append("pending", "Pending");
    _statusDropDown.append("contacted", "Contacted");
    _statusDropDown.append("closed", "Closed");
    if (_status == "approved") _statusDropDown.append("approved", "Approved");
    _statusDropDown.set_active_id(_status);
    filling_ = false;
}

void Body::RequestDetailSheet::render() {
    const bool isBusy = busy();
    _statusDropDown.set_sensitive(!isBusy);
    _notesController->view().set_editable(!isBusy);
    if (auto handle = handle_.lock()) handle->setDismissible(!isBusy && !hasUnsavedChanges());

    clearSpaceRequestBox(errorSlot_);
    if (_error) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        box->set_name("space-request-sheet-error");
        box->get_style_context()->add_class("space-request-error-box");
        auto* text = spaceRequestLabel(*_error, nullptr);
        text->set_line_wrap(true);
        box->pack_start(*text, Gtk::PACK_SHRINK);
        errorSlot_.pack_start(*box, Gtk::PACK_SHRINK);
    }
    auto alive = lifetime_.token();
    clearSpaceRequestBox(approveSlot_);
    if (_status != "approved") {
        auto* approve = Gtk::make_managed<MButton>(MButton::Params{
            .label = "Approve and create space",
            .onPressed = [this, alive] {
                if (alive) _approve().ignore();
            },
            .icon = std::string("check"),
            .key = "space-request-approve"});
        approve->set_sensitive(!isBusy);
        approveSlot_.pack_start(*approve, Gtk::PACK_SHRINK);
        auto* note =
            spaceRequestLabel("Creates the space from this organization type and makes the requester its owner.",
                              "admin-console-muted");
        note->set_line_wrap(true);
        approveSlot_.pack_start(*note, Gtk::PACK_SHRINK);
    }
    clearSpaceRequestBox(buttonsSlot_);
    auto* cancel = Gtk::make_managed<MButton>(MButton::Params{.label = "Cancel",
                                                              .onPressed =
                                                                  [this, alive] {
                                                                      if (alive) leave().ignore();
                                                                  },
                                                              .variant = MButtonVariant::secondary,
                                                              .key = "space-request-cancel"});
    cancel->set_sensitive(!isBusy);
    buttonsSlot_.pack_start(*cancel, Gtk::PACK_EXPAND_WIDGET);
    auto* save = Gtk::make_managed<MButton>(MButton::Params{.label = "Save",
                                                            .onPressed =
                                                                [this, alive] {
                                                                    if (alive) _save().ignore();
                                                                },
                                                            .loading = _saving,
                                                            .key = "space-request-save"});
    save->set_sensitive(!isBusy);
    buttonsSlot_.pack_start(*save, Gtk::PACK_EXPAND_WIDGET);
    errorSlot_.show_all();
    approveSlot_.show_all();
    buttonsSlot_.show_all();
}

platform::Future<void> Body::RequestDetailSheet::leave() {
    auto alive = lifetime_.token();
    if (busy() || guard_->asking()) co_return;
    if (hasUnsavedChanges()) {
        auto asking = guard_->askLeave();
        const bool go = co_await std::move(asking);
        if (!alive || !go) co_return;
    }
    if (auto handle = handle_.lock()) handle->dismiss();
}

platform::Future<void> Body::RequestDetailSheet::_save() {
    auto alive = lifetime_.token();
    _saving = true;
    _error.reset();
    render();
    // A field emptied from stored notes sends "" so the server clears them.
    std::optional<std::string> notes = std::string(platform::asciiTrim(_notesController->text()));
    if (notes->empty() && !(request_.notes && !platform::asciiTrim(*request_.notes).empty())) notes.reset();
    auto action = platform::notifier(container_, adminSpaceRequestsActionProvider);
    auto saving = action->patchStatus(request_.id, _status, notes);
    const std::optional<SpaceRequestModel> updated = co_await std::move(saving);
    if (!alive) co_return;
    if (updated) {
        if (auto handle = handle_.lock()) handle->close(_SheetResult{});
        co_return;
    }
    _saving = false;
    _error = "Could not save those changes. Please try again.";
    render();
}

platform::Future<void> Body::RequestDetailSheet::_approve() {
    auto alive = lifetime_.token();
    const std::string before = _status;
    _approving = true;
    _error.reset();
    _status = "approved";
    fillStatusItems();
    render();
    auto action = platform::notifier(container_, adminSpaceRequestsActionProvider);
    auto approving = action->approve(request_.id);
    const AdminSpaceRequestApproval approval = co_await std::move(approving);
    if (!alive) co_return;
    if (approval.approved) {
        if (auto handle = handle_.lock()) handle->close(_SheetResult{.spaceId = approval.spaceId});
        co_return;
    }
    _approving = false;
    _status = before;
    _error = "Could not approve this request. Please try again.";
    fillStatusItems();
    render();
}

}  // namespace quorvane

#include "app/views/admin/waitlist/waitlist_management_page.h"

#include <glibmm/ustring.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>

#include <set>

#include "app/config/router/records/admin.h"
#include "app/views/admin/waitlist/waitlist_dialogs.h"
#include "app/views/admin/waitlist/waitlist_widgets.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/permission_aware.h"
#include "app/widgets/shared/state_views.h"
#include "platform/async/best_effort.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/virtual_list.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

namespace {

constexpr int kItemRow = 0;
constexpr int kFooterRow = 1;
const char* const kFooterKey = "\x01footer";

void clearBox(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

Gtk::Button* barIconButton(const char* icon, const std::string& tooltip, const char* name) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name(name);
    b->set_relief(Gtk::RELIEF_NONE);
    b->add(*Gtk::make_managed<MIcon>(icon, 22));
    b->set_tooltip_text(tooltip);
    a11y::setName(*b, tooltip);
    b->set_valign(Gtk::ALIGN_CENTER);
    return b;
}

struct HelpBlock {
    const char* heading;
    std::vector<const char*> lines;
};

const std::vector<HelpBlock>& helpBlocks() {
    static const std::vector<HelpBlock> blocks = {
        {"Managing Applications",
         {"\u2022 Review pending applications carefully", "\u2022 Check professional credentials and NPI numbers",
          "\u2022 Approve qualified medical professionals", "\u2022 Provide clear rejection reasons when declining",
          "\u2022 Use admin notes to document approval decisions"}},
        {"Filtering & Sorting",
         {"\u2022 Filter by status: pending, approved, rejected", "\u2022 Sort by application date, name, or status",
          "\u2022 Use load more to see additional applications", "\u2022 Refresh to get the latest data"}},
        {"Actions",
         {"\u2022 Click an application to view full details", "\u2022 Approve sends activation email to applicant",
          "\u2022 Reject with reason prevents confusion", "\u2022 All actions are logged for audit purposes"}},
    };
    return blocks;
}

}  // namespace

std::string waitlistEmptyLine(const std::optional<std::string>& status) {
    std::string line = "No waitlist applications";
    if (status) line += " with status \"" + Glib::ustring(*status).uppercase().raw() + "\"";
    return line + ".";
}

WaitlistManagementPage::WaitlistManagementPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("waitlist-management-page");
    auto* bar = Gtk::make_managed<PageBar>("Waitlist Management", PageBar::backOr(*this, "/admin"));
    help_ = barIconButton("help_outline", "Help", "waitlist-help");
    help_->set_margin_end(8);
    help_->signal_clicked().connect([this] { showHelp(); });
    refresh_ = barIconButton("refresh", "Refresh", "waitlist-refresh");
    auto alive = lifetime_.token();
    refresh_->signal_clicked().connect([this, alive] {
        if (alive) refreshData().ignore();
    });
    bar->pack_end(*help_, Gtk::PACK_SHRINK);
    bar->pack_end(*refresh_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    stats_ = Gtk::make_managed<WaitlistStatsSection>(container_);
    pack_start(*stats_, Gtk::PACK_SHRINK);
    pack_start(filterSlot_, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->set_name("waitlist-list-area");
    stack_->set_vexpand(true);
    stack_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);

    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("waitlist-loading");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    a11y::setName(*spinner, "Loading applications");
    stack_->add(*spinner, "loading");

    platform::VirtualList::RowBuilder builder;
    builder.typeOf = [](const std::string& key) { return key == kFooterKey ? kFooterRow : kItemRow; };
    builder.create = [](int) -> Gtk::Widget* {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        row->set_margin_bottom(12);
        return row;
    };
    builder.bind = [this](Gtk::Widget& row, const std::string& key) { bindRow(row, key); };
    builder.estimatedHeight = [](int type) { return type == kFooterRow ? 56.0 : 200.0; };
    builder.accessibleName = [this](const std::string& key) -> std::string {
        if (key == kFooterKey) return footer_ == "more" ? "Load More" : "Loading more applications";
        auto found = rows_.find(key);
        return found == rows_.end() ? "" : found->second.displayName() + ", " + found->second.status;
    };
    platform::VirtualList::Options options;
    options.accessibleName = "Applications";
    list_ = platform::VirtualList::create(std::move(builder), options);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_name("waitlist-list-scroller");
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* padded = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    padded->set_margin_start(16);
    padded->set_margin_end(16);
    padded->set_margin_top(16);
    padded->pack_start(list_->widget(), Gtk::PACK_EXPAND_WIDGET);
    scrolled->add(*Gtk::make_managed<MPageWidth>(960, padded));
    pull_ = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        if (!alive) return platform::makeReadyFuture();
        return refreshData();
    });
    stack_->add(*pull_, "list");

    emptyBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    emptyBox_->set_name("waitlist-empty");
    emptyBox_->set_halign(Gtk::ALIGN_CENTER);
    emptyBox_->set_valign(Gtk::ALIGN_CENTER);
    stack_->add(*emptyBox_, "empty");
    errorBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    errorBox_->set_name("waitlist-error");
    stack_->add(*errorBox_, "error");
    pack_start(*stack_, Gtk::PACK_EXPAND_WIDGET);

    rebuildFilters();
    show_all();
    watchQuery();
    render();
}

WaitlistManagementPage::~WaitlistManagementPage() {
    watch_.close();
    lifetime_.end();
}

std::vector<WaitlistApplication> WaitlistManagementPage::shownApplications() const {
    std::vector<WaitlistApplication> out;
    for (const auto& key : keys_)
        if (auto found = rows_.find(key); found != rows_.end()) out.push_back(found->second);
    return out;
}

void WaitlistManagementPage::rebuildFilters() {
    clearBox(filterSlot_);
    filters_ = Gtk::make_managed<WaitlistFilters>(WaitlistFilters::Params{
        .status = query_.status,
        .sortBy = query_.sortBy,
        .sortOrder = query_.sortOrder,
        .onStatusChange = [this](std::optional<std::string> status) { setStatus(std::move(status)); },
        .onSortChange = [this](std::string by, std::string order) { setSort(std::move(by), std::move(order)); }});
    filterSlot_.pack_start(*filters_, Gtk::PACK_SHRINK);
    filterSlot_.show_all();
}

void WaitlistManagementPage::setStatus(std::optional<std::string> status) {
    query_.status = std::move(status);
    resetPagination();
}

void WaitlistManagementPage::setSort(std::string sortBy, std::string sortOrder) {
    query_.sortBy = std::move(sortBy);
    query_.sortOrder = std::move(sortOrder);
    resetPagination();
}

void WaitlistManagementPage::resetPagination() {
    earlier_.clear();
    query_.offset = 0;
    toTop_ = true;
    // The chip or menu that asked goes with the old bar: rebuilt after the click.
    auto alive = lifetime_.token();
    platform::EventLoop::current().post([this, alive] {
        if (alive) rebuildFilters();
    });
    watchQuery();
    render();
}

void WaitlistManagementPage::loadMore() {
    const auto v = platform::read(container_, waitlistApplicationsProvider(query_));
    const auto* page = v.valueOrNull();
    if (!page || page->empty()) return;
    earlier_.insert(earlier_.end(), page->begin(), page->end());
    query_.offset += kWaitlistPageSize;
    watchQuery();
    render();
}

platform::Future<void> WaitlistManagementPage::refreshData() {
    auto alive = lifetime_.token();
    if (!alive) co_return;
    platform::ProviderContainer* c = &container_;
    const WaitlistQueryParams key = query_;
    c->invalidate(waitlistApplicationsProvider(key).def());
    // The list shows a failure itself.
    auto reloading = platform::settled(platform::readFuture(*c, waitlistApplicationsProvider(key)), "waiting-list reload");
    co_await std::move(reloading);
    if (!alive) co_return;
    invalidateWaitlistCounts(*c);
    render();
}

void WaitlistManagementPage::watchQuery() {
    watch_.close();
    auto alive = lifetime_.token();
    watch_ = platform::listen(container_, waitlistApplicationsProvider(query_), [this, alive](const auto*, const auto&) {
        if (alive) scheduleRender();
    });
}

void WaitlistManagementPage::scheduleRender() {
    if (renderQueued_) return;
    renderQueued_ = true;
    auto alive = lifetime_.token();
    platform::EventLoop::current().post([this, alive] {
        if (!alive) return;
        renderQueued_ = false;
        render();
    });
}

void WaitlistManagementPage::render() {
    const auto v = platform::read(container_, waitlistApplicationsProvider(query_));
    std::vector<WaitlistApplication> combined = earlier_;
    std::string footer;
    if (v.hasError()) {
        // A failed page replaces the whole list, earlier pages included.
        if (state_ == "error" && v.isLoading()) return;
        state_ = "error";
        loadMoreShown_ = false;
        clearBox(*errorBox_);
        auto alive = lifetime_.token();
        errorBox_->pack_start(*Gtk::make_managed<ErrorStateView>(ErrorStateView::Params{
                                  .title = "Error loading applications",
                                  .error = v.error(),
                                  .onRetry =
                                      [this, alive] {
                                          if (alive) refreshData().ignore();
                                      },
                                  .retryLabel = "Retry"}),
                              Gtk::PACK_EXPAND_WIDGET);
        errorBox_->show_all();
        stack_->set_visible_child("error");
        return;
    }
    if (const auto* page = v.valueOrNull()) {
        combined.insert(combined.end(), page->begin(), page->end());
        if (combined.empty()) {
            state_ = "empty";
            loadMoreShown_ = false;
            clearBox(*emptyBox_);
            auto* icon = Gtk::make_managed<MIcon>("inbox", 64);
            icon->get_style_context()->add_class("muted");
            emptyBox_->pack_start(*icon, Gtk::PACK_SHRINK);
            auto* title = waitlistText("No applications found", "title");
            title->set_halign(Gtk::ALIGN_CENTER);
            emptyBox_->pack_start(*title, Gtk::PACK_SHRINK);
            auto* line = waitlistText(waitlistEmptyLine(query_.status), "muted");
            line->set_name("waitlist-empty-line");
            line->set_halign(Gtk::ALIGN_CENTER);
            emptyBox_->pack_start(*line, Gtk::PACK_SHRINK);
            if (query_.status) {
                auto* all = Gtk::make_managed<MButton>(MButton::Params{
                    .label = "Show All Applications",
                    .onPressed = [this] { setStatus(std::nullopt); },
                    .variant = MButtonVariant::secondary,
                    .key = "waitlist-show-all"});
                all->set_halign(Gtk::ALIGN_CENTER);
                emptyBox_->pack_start(*all, Gtk::PACK_SHRINK);
            }
            emptyBox_->show_all();
            stack_->set_visible_child("empty");
            return;
        }
        footer = static_cast<int>(page->size()) >= kWaitlistPageSize ? "more" : "";
    } else if (earlier_.empty()) {
        state_ = "loading";
        loadMoreShown_ = false;
        stack_->set_visible_child("loading");
        return;
    } else {
        footer = "loading";
    }

    state_ = "list";
    loadMoreShown_ = footer == "more";
    // One row per application; a record met twice (the lists moved between
    // pages) shows once, where it was first listed.
    std::vector<std::string> keys;
    std::map<std::string, WaitlistApplication> rows;
    std::set<std::string> changed;
    for (const auto& a : combined) {
        if (rows.count(a.id)) continue;
        keys.push_back(a.id);
        auto before = rows_.find(a.id);
        if (before == rows_.end() || !(before->second == a)) changed.insert(a.id);
        rows.emplace(a.id, a);
    }
    const bool footerChanged = footer != footer_;
    footer_ = footer;
    if (!footer.empty()) keys.push_back(kFooterKey);
    rows_ = std::move(rows);
    const bool sameKeys = keys == keys_;
    keys_ = keys;
    list_->setKeys(keys);
    if (sameKeys) {
        for (const auto& id : changed) list_->update(id);
        if (footerChanged && !footer.empty()) list_->update(kFooterKey);
    } else {
        for (const auto& id : changed) list_->update(id);
    }
    stack_->set_visible_child("list");
    if (toTop_ && !keys.empty() && v.valueOrNull()) {
        toTop_ = false;
        list_->scrollToKey(keys.front());
    }
}

void WaitlistManagementPage::bindRow(Gtk::Widget& row, const std::string& key) {
    auto* box = dynamic_cast<Gtk::Box*>(&row);
    if (!box) return;
    clearBox(*box);
    if (key == kFooterKey) {
        if (footer_ == "loading") {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_name("waitlist-load-more-loading");
            spinner->set_size_request(24, 24);
            spinner->set_halign(Gtk::ALIGN_CENTER);
            spinner->start();
            a11y::setName(*spinner, "Loading more applications");
            box->pack_start(*spinner, Gtk::PACK_SHRINK);
        } else {
            auto* more = Gtk::make_managed<MButton>(MButton::Params{.label = "Load More",
                                                                    .onPressed = [this] { loadMore(); },
                                                                    .variant = MButtonVariant::secondary,
                                                                    .icon = std::string("keyboard_arrow_down"),
                                                                    .key = "waitlist-load-more"});
            more->set_halign(Gtk::ALIGN_CENTER);
            box->pack_start(*more, Gtk::PACK_SHRINK);
        }
        box->show_all();
        return;
    }
    auto found = rows_.find(key);
    if (found == rows_.end()) return;
    const WaitlistApplication a = found->second;
    const platform::DateTime now = platform::LoopClock(platform::EventLoop::current()).now();
    auto* item = Gtk::make_managed<WaitlistApplicationItem>(
        a,
        WaitlistApplicationItem::Actions{.onTap = [this, a] { open(a); },
                                         .onApprove = [this, a] { decide(true, a); },
                                         .onReject = [this, a] { decide(false, a); }},
        now);
    box->pack_start(*item, Gtk::PACK_SHRINK);
    box->show_all();
}

void WaitlistManagementPage::open(const WaitlistApplication& application) {
    WaitlistApplicationDetailsPageRoute route;
    route.applicationId = application.id;
    if (platform::Router* router = platform::routerOf(*this)) router->push(route.location()).ignore();
}

void WaitlistManagementPage::decide(bool approve, const WaitlistApplication& application) {
    auto alive = lifetime_.token();
    WaitlistDecided decided = [this, alive](const ApplicationActionResponse& answer) {
        if (!alive) return;
        // An answer without a readable record leaves the card to the refresh.
        platform::bestEffort("the decided application's record", [&] {
            if (auto record = answer.application()) replaceDecided(*record);
        });
    };
    auto deciding = approve ? showWaitlistApprovalDialog(application, *this, container_, decided)
                            : showWaitlistRejectionDialog(application, *this, container_, decided);
    deciding.onResult([this, alive](const bool* done, std::exception_ptr) {
        if (alive && done && *done) refreshData().ignore();
    });
}

void WaitlistManagementPage::replaceDecided(const WaitlistApplication& decided) {
    // Pages appended by "Load More" are not reloaded: the decided card takes
    // the record the server now holds, so no stale Approve or Reject stays.
    bool replaced = false;
    for (auto& a : earlier_)
        if (a.id == decided.id) {
            a = decided;
            replaced = true;
        }
    if (replaced) render();
}

Gtk::Widget* waitlistManagementRoute(platform::ProviderContainer& container) {
    platform::ProviderContainer* c = &container;
    return Gtk::make_managed<PermissionAwareRoute>(
        PermissionAwareRoute::Params{
            .permission = "isQuorvaneAdmin",
            .page = [c]() -> Gtk::Widget* { return Gtk::make_managed<WaitlistManagementPage>(*c); },
            .deniedMessage = "Access denied. Only Quorvane Administrators can access waitlist management."},
        &container);
}

void WaitlistManagementPage::showHelp() {
    platform::showDialog<bool>(
        *this,
        [](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            content->set_name("waitlist-help-dialog");
            auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            heading->pack_start(*Gtk::make_managed<MIcon>("help_outline", 22), Gtk::PACK_SHRINK);
            auto* title = waitlistText("Waitlist Management Help", "title");
            a11y::setRole(*title, ATK_ROLE_HEADING);
            heading->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
            content->pack_start(*heading, Gtk::PACK_SHRINK);
            auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroller->set_propagate_natural_height(true);
            scroller->set_max_content_height(420);
            auto* blocks = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            for (const HelpBlock& block : helpBlocks()) {
                auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
                column->pack_start(*waitlistText(block.heading, "waitlist-strong"), Gtk::PACK_SHRINK);
                for (const char* line : block.lines) column->pack_start(*waitlistText(line, nullptr), Gtk::PACK_SHRINK);
                blocks->pack_start(*column, Gtk::PACK_SHRINK);
            }
            scroller->add(*blocks);
            content->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
            auto* close = Gtk::make_managed<MButton>(
                MButton::Params{.label = "Close", .onPressed = [] {}, .variant = MButtonVariant::tertiary});
            close->set_name("waitlist-help-close");
            close->set_halign(Gtk::ALIGN_END);
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            close->signal_clicked().connect([weak] {
                if (auto h = weak.lock()) h->dismiss();
            });
            content->pack_start(*close, Gtk::PACK_SHRINK);
            content->show_all();
            return content;
        },
        platform::DialogOptions{.scrimLabel = "Close"})
        .ignore();
}

}  // namespace quorvane

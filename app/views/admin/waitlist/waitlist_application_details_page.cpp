#include "app/views/admin/waitlist/waitlist_application_details_page.h"

#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/repositories/waitlist/waitlist_providers.h"
#include "app/views/admin/waitlist/waitlist_audit_log.h"
#include "app/views/admin/waitlist/waitlist_dialogs.h"
#include "app/views/admin/waitlist/waitlist_widgets.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/permission_aware.h"
#include "app/widgets/shared/state_views.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

// The value under `key` of the application's answers, as text; none when absent or null.
std::optional<std::string> answerText(const WaitlistApplication& a, const char* key) {
    const auto& data = a.applicationData;
    if (!data.is_object() || !data.contains(key) || data[key].is_null()) return std::nullopt;
    const auto& v = data[key];
    return v.is_string() ? v.get<std::string>() : v.dump();
}

void addAnswer(std::vector<WaitlistInfoItem>& out, const WaitlistApplication& a, const char* key, const char* icon,
               const char* label, bool copyable) {
    if (auto v = answerText(a, key)) out.push_back({icon, label, *v, copyable});
}

Gtk::Widget* sectionHeading(const char* icon, const std::string& text, const char* styleClass) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    if (styleClass) row->get_style_context()->add_class(styleClass);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 20), Gtk::PACK_SHRINK);
    auto* title = waitlistText(text, "waitlist-card-title");
    a11y::setRole(*title, ATK_ROLE_HEADING);
    row->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    return row;
}

Gtk::Box* sectionCard(const char* name) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    card->set_name(name);
    card->get_style_context()->add_class("waitlist-section-card");
    return card;
}

// An icon and a small muted label above the value.
Gtk::Widget* labelledValue(const std::string& icon, const std::string& label, const std::string& value,
                           Gtk::Widget* trailing) {
    auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    top->pack_start(*Gtk::make_managed<MIcon>(icon, 14), Gtk::PACK_SHRINK);
    top->pack_start(*waitlistText(label, "waitlist-small-muted"), Gtk::PACK_SHRINK);
    cell->pack_start(*top, Gtk::PACK_SHRINK);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* v = waitlistText(value, nullptr);
    v->set_selectable(false);
    line->pack_start(*v, Gtk::PACK_EXPAND_WIDGET);
    if (trailing) line->pack_end(*trailing, Gtk::PACK_SHRINK);
    cell->pack_start(*line, Gtk::PACK_SHRINK);
    return cell;
}

}  // namespace

std::string waitlistDateTime(const platform::DateTime& d) {
    const int minute = d.minute();
    return std::to_string(d.day()) + "/" + std::to_string(d.month()) + "/" + std::to_string(d.year()) + " at " +
           std::to_string(d.hour()) + ":" + (minute < 10 ? "0" : "") + std::to_string(minute);
}

std::vector<WaitlistInfoItem> waitlistPersonalItems(const WaitlistApplication& a) {
    std::vector<WaitlistInfoItem> out;
    addAnswer(out, a, "firstName", "badge", "First Name", false);
    addAnswer(out, a, "lastName", "badge", "Last Name", false);
    addAnswer(out, a, "phone", "phone", "Phone", true);
    out.push_back({"email", "Email", a.email, true});
    addAnswer(out, a, "profileType", "category", "Profile Type", false);
    return out;
}

std::vector<WaitlistInfoItem> waitlistProfessionalItems(const WaitlistApplication& a) {
    std::vector<WaitlistInfoItem> out;
    addAnswer(out, a, "position", "work_outline", "Position", false);
    addAnswer(out, a, "npiNumber", "badge", "NPI Number", true);
    addAnswer(out, a, "practiceName", "business", "Practice Name", false);
    addAnswer(out, a, "practiceLocation", "location_on", "Practice Location", false);
    addAnswer(out, a, "yearsInPractice", "timeline", "Years in Practice", false);
    addAnswer(out, a, "dentalSchoolName", "school", "Dental School", false);
    addAnswer(out, a, "graduationYear", "calendar_month", "Graduation Year", false);
    return out;
}

WaitlistApplicationDetailsPage::WaitlistApplicationDetailsPage(platform::ProviderContainer& container,
                                                               std::string applicationId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), applicationId_(std::move(applicationId)) {
    set_name("waitlist-application-details-page");
    auto* bar = Gtk::make_managed<PageBar>("Application Details", PageBar::backOr(*this, "/admin/waitlist"));
    refresh_ = Gtk::make_managed<Gtk::Button>();
    refresh_->set_name("waitlist-details-refresh");
    refresh_->set_relief(Gtk::RELIEF_NONE);
    refresh_->add(*Gtk::make_managed<MIcon>("refresh", 22));
    refresh_->set_tooltip_text("Refresh");
    a11y::setName(*refresh_, "Refresh");
    refresh_->set_valign(Gtk::ALIGN_CENTER);
    refresh_->set_margin_end(8);
    refresh_->signal_clicked().connect([this] { refreshApplication(); });
    bar->pack_end(*refresh_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    platform::ProviderBinding::watch(*this, container_, waitlistApplicationProvider(applicationId_),
                                     [this](const auto& value) { show(value); });
}

WaitlistApplicationDetailsPage::~WaitlistApplicationDetailsPage() { lifetime_.end(); }

void WaitlistApplicationDetailsPage::refreshApplication() {
    platform::ProviderContainer& c = container_;
    c.invalidate(waitlistApplicationProvider(applicationId_).def());
    waitlistAuditLogProvider.invalidateAll(c);
    waitlistApplicationsProvider.invalidateAll(c);
    invalidateWaitlistCounts(c);
}

void WaitlistApplicationDetailsPage::show(const platform::AsyncValue<std::optional<WaitlistApplication>>& value) {
    // A reload keeps the application or the error on screen until it answers.
    if (value.isLoading() && (state_ == "application" || state_ == "error" || state_ == "not-found")) return;
    const auto* answer = value.valueOrNull();
    if (!value.hasError() && answer && *answer && state_ == "application" && shown_ == **answer) return;
    for (Gtk::Widget* child : body_.get_children()) platform::discardChild(body_, *child);
    shown_.reset();
    if (value.hasError()) {
        state_ = "error";
        platform::ProviderContainer* c = &container_;
        const std::string id = applicationId_;
        body_.pack_start(*Gtk::make_managed<ErrorStateView>(ErrorStateView::Params{
                             .title = "Error Loading Application",
                             .error = value.error(),
                             .onRetry = [c, id] { c->invalidate(waitlistApplicationProvider(id).def()); },
                             .retryLabel = "Retry",
                             .icon = "error_outline"}),
                         Gtk::PACK_EXPAND_WIDGET);
    } else if (!answer) {
        state_ = "loading";
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("waitlist-details-loading");
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        a11y::setName(*spinner, "Loading application");
        body_.pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    } else if (!*answer) {
        state_ = "not-found";
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        column->set_name("waitlist-details-not-found");
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::make_managed<MIcon>("search_off", 64);
        icon->get_style_context()->add_class("muted");
        column->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* title = waitlistText("Application Not Found", "title");
        title->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*title, Gtk::PACK_SHRINK);
        auto* line = waitlistText("The requested application could not be found.", "muted");
        line->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*line, Gtk::PACK_SHRINK);
        auto* back = Gtk::make_managed<MButton>(MButton::Params{.label = "Go Back",
                                                                .onPressed = [this] { routerGoBack(*this); },
                                                                .icon = std::string("arrow_back"),
                                                                .key = "waitlist-details-go-back"});
        back->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*back, Gtk::PACK_SHRINK);
        body_.pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    } else {
        state_ = "application";
        shown_ = **answer;
        showApplication(**answer);
    }
    body_.show_all();
}

void WaitlistApplicationDetailsPage::showApplication(const WaitlistApplication& a) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("waitlist-details-scroller");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->set_name("waitlist-details-column");
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(16);
    column->set_margin_bottom(24);

    // Header: who, status, dates and, while pending, the decisions.
    auto* header = sectionCard("waitlist-details-header");
    auto* who = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    auto* avatar = waitlistText(waitlistInitials(a.displayName()), "waitlist-avatar");
    avatar->set_line_wrap(false);
    avatar->set_xalign(0.5);
    avatar->set_size_request(64, 64);
    avatar->set_valign(Gtk::ALIGN_CENTER);
    who->pack_start(*avatar, Gtk::PACK_SHRINK);
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    names->set_valign(Gtk::ALIGN_CENTER);
    names->pack_start(*waitlistText(a.displayName(), "waitlist-headline"), Gtk::PACK_SHRINK);
    names->pack_start(*waitlistText(a.email, "muted"), Gtk::PACK_SHRINK);
    names->pack_start(*Gtk::make_managed<WaitlistStatusBadge>(a.status), Gtk::PACK_SHRINK);
    who->pack_start(*names, Gtk::PACK_EXPAND_WIDGET);
    header->pack_start(*who, Gtk::PACK_SHRINK);
    auto* dates = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    dates->set_homogeneous(true);
    dates->pack_start(*labelledValue("schedule", "Applied", waitlistDateTime(a.appliedAt), nullptr), Gtk::PACK_EXPAND_WIDGET);
    if (a.statusChangedAt)
        dates->pack_start(*labelledValue("update", "Last Updated", waitlistDateTime(*a.statusChangedAt), nullptr),
                          Gtk::PACK_EXPAND_WIDGET);
    header->pack_start(*dates, Gtk::PACK_SHRINK);
    if (a.isPending()) {
        header->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        buttons->set_homogeneous(true);
        const WaitlistApplication shown = a;
        auto* approve = Gtk::make_managed<MButton>(MButton::Params{.label = "Approve",
                                                                   .onPressed = [this, shown] { decide(true, shown); },
                                                                   .icon = std::string("check_circle"),
                                                                   .expand = true,
                                                                   .key = "waitlist-details-approve"});
        approve->get_style_context()->add_class("waitlist-approve");
        auto* reject = Gtk::make_managed<MButton>(MButton::Params{.label = "Reject",
                                                                  .onPressed = [this, shown] { decide(false, shown); },
                                                                  .variant = MButtonVariant::secondary,
                                                                  .icon = std::string("cancel"),
                                                                  .expand = true,
                                                                  .key = "waitlist-details-reject"});
        reject->get_style_context()->add_class("waitlist-reject");
        buttons->pack_start(*approve, Gtk::PACK_EXPAND_WIDGET);
        buttons->pack_start(*reject, Gtk::PACK_EXPAND_WIDGET);
        header->pack_start(*buttons, Gtk::PACK_SHRINK);
    }
    column->pack_start(*header, Gtk::PACK_SHRINK);

    auto grid = [this](const std::vector<WaitlistInfoItem>& items) {
        auto* g = Gtk::make_managed<Gtk::Grid>();
        g->set_column_homogeneous(true);
        g->set_column_spacing(16);
        g->set_row_spacing(12);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const WaitlistInfoItem& item = items[i];
            Gtk::Widget* copy = nullptr;
            if (item.copyable) {
                auto* b = Gtk::make_managed<Gtk::Button>();
                b->set_name("waitlist-copy");
                b->set_relief(Gtk::RELIEF_NONE);
                b->get_style_context()->add_class("waitlist-copy-button");
                b->add(*Gtk::make_managed<MIcon>("content_copy", 16));
                b->set_tooltip_text("Copy " + item.label);
                a11y::setName(*b, "Copy " + item.label);
                const std::string label = item.label;
                const std::string value = item.value;
                auto alive = lifetime_.token();
                b->signal_clicked().connect([this, alive, label, value] {
                    auto copying = copyToClipboard(*this, value);
                    copying.onResult([this, alive, label](const bool* ok, std::exception_ptr) {
                        if (!alive || !ok || !*ok) return;
                        SnackBarMessenger::showInfo(WidgetSnackBarContext(*this), label + " copied to clipboard",
                                                    std::chrono::milliseconds(4000));
                    });
                });
                copy = b;
            }
            auto* cell = labelledValue(item.icon, item.label, item.value, copy);
            cell->set_hexpand(true);
            g->attach(*cell, static_cast<int>(i % 2), static_cast<int>(i / 2));
        }
        // An odd count leaves the right half of the last row empty.
        if (items.size() % 2 == 1) {
            auto* empty = Gtk::make_managed<Gtk::Box>();
            empty->set_hexpand(true);
            g->attach(*empty, 1, static_cast<int>(items.size() / 2));
        }
        return g;
    };

    auto* personal = sectionCard("waitlist-details-personal");
    personal->pack_start(*sectionHeading("person", "Personal Information", nullptr), Gtk::PACK_SHRINK);
    personal->pack_start(*grid(waitlistPersonalItems(a)), Gtk::PACK_SHRINK);
    column->pack_start(*personal, Gtk::PACK_SHRINK);

    auto* professional = sectionCard("waitlist-details-professional");
    professional->pack_start(*sectionHeading("work", "Professional Information", nullptr), Gtk::PACK_SHRINK);
    professional->pack_start(*grid(waitlistProfessionalItems(a)), Gtk::PACK_SHRINK);
    if (Gtk::Widget* roles = waitlistRoleChips(a)) {
        professional->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        professional->pack_start(*waitlistText("Professional Roles", "waitlist-strong"), Gtk::PACK_SHRINK);
        professional->pack_start(*roles, Gtk::PACK_SHRINK);
    }
    column->pack_start(*professional, Gtk::PACK_SHRINK);

    if (a.rejectionReason) {
        auto* rejection = sectionCard("waitlist-details-rejection");
        rejection->get_style_context()->add_class("waitlist-rejection-card");
        rejection->pack_start(*sectionHeading("cancel", "Rejection Details", "waitlist-error-text"), Gtk::PACK_SHRINK);
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        box->get_style_context()->add_class("waitlist-rejection-box");
        box->pack_start(*waitlistText("Reason:", "waitlist-error-text"), Gtk::PACK_SHRINK);
        box->pack_start(*waitlistText(*a.rejectionReason, nullptr), Gtk::PACK_SHRINK);
        if (a.statusChangedAt)
            box->pack_start(*waitlistText("Rejected on: " + waitlistDateTime(*a.statusChangedAt), "muted"),
                            Gtk::PACK_SHRINK);
        rejection->pack_start(*box, Gtk::PACK_SHRINK);
        column->pack_start(*rejection, Gtk::PACK_SHRINK);
    }

    column->pack_start(*Gtk::make_managed<WaitlistAuditLog>(container_, a.id), Gtk::PACK_SHRINK);
    scroller->add(*Gtk::make_managed<MPageWidth>(880, column));
    body_.pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
}

void WaitlistApplicationDetailsPage::decide(bool approve, const WaitlistApplication& application) {
    auto deciding = approve ? showWaitlistApprovalDialog(application, *this, container_)
                            : showWaitlistRejectionDialog(application, *this, container_);
    auto alive = lifetime_.token();
    deciding.onResult([this, alive](const bool* decided, std::exception_ptr) {
        if (alive && decided && *decided) refreshApplication();
    });
}

Gtk::Widget* waitlistApplicationDetailsRoute(platform::ProviderContainer& container, std::string applicationId) {
    platform::ProviderContainer* c = &container;
    return Gtk::make_managed<PermissionAwareRoute>(
        PermissionAwareRoute::Params{
            .permission = "isQuorvaneAdmin",
            .page = [c, applicationId]() -> Gtk::Widget* {
                return Gtk::make_managed<WaitlistApplicationDetailsPage>(*c, applicationId);
            },
            .deniedMessage = "Access denied. Only Quorvane Administrators can view application details."},
        &container);
}

}  // namespace quorvane

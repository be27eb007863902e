#include "app/views/deferred/deferred_page.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <glibmm/main.h>

#include <memory>
#include <set>

#include "app/config/router/records/admin.h"
#include "app/config/router/records/main.h"
#include "app/config/router/records/spaces.h"
#include "app/views/cases/detail/case_detail_page.h"
#include "app/views/cbde/views/my_progress_page.h"
#include "app/views/admin/analytics/analytics_pages.h"
#include "app/views/admin/dashboard/admin_dashboard_page.h"
#include "app/views/admin/email_templates/email_template_editor_page.h"
#include "app/views/admin/email_templates/email_templates_page.h"
#include "app/views/admin/spaces/admin_spaces_pages.h"
#include "app/views/admin/spaces/space_list_management_page.h"
#include "app/views/admin/views/admin_management_page.h"
#include "app/views/admin/views/user_invitation_page.h"
#include "app/views/admin/views/user_list_management_page.h"
#include "app/views/admin/waitlist/waitlist_application_details_page.h"
#include "app/views/admin/waitlist/waitlist_management_page.h"
#include "app/views/comments/image_comment_view.h"
#include "app/views/veska_chat/pages/veska_chat_page.h"
#include "app/widgets/shared/placeholder_page.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/async/lifetime.h"

namespace quorvane {

using platform::Future;

namespace {

// An app bar without a title, with the back control when the page can go back.
class EmptyAppBar : public Gtk::Box {
public:
    EmptyAppBar() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
        set_name("deferred-app-bar");
        back_.set_image_from_icon_name("go-previous-symbolic");
        back_.set_tooltip_text("Back");
        back_.get_accessible()->set_name("Back");
        back_.set_no_show_all(true);
        back_.signal_clicked().connect([this] {
            if (auto* r = platform::routerOf(*this); r && r->canPop()) r->pop();
        });
        pack_start(back_, Gtk::PACK_SHRINK);
        signal_map().connect([this] {
            auto* r = platform::routerOf(*this);
            back_.set_visible(r && r->canPop());
        });
    }

private:
    Gtk::Button back_;
};

class DeferredPageWidget : public Gtk::Box {
public:
    DeferredPageWidget(CodeUnitLoader load, DeferredPageBuilder builder)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), load_(std::move(load)), builder_(std::move(builder)) {
        set_name("deferred-page");
        set_hexpand(true);
        set_vexpand(true);
        startLoad();
    }
    ~DeferredPageWidget() override { lifetime_.end(); }

private:
    void clear() {
        for (Gtk::Widget* child : get_children()) platform::discardChild(*this, *child);
    }

    void startLoad() {
        showLoading();
        Future<void> f;
        try {
            f = load_();
        } catch (...) {
            f = Future<void>::failed(std::current_exception());
        }
        auto alive = lifetime_.token();
        std::uint64_t attempt = ++attempt_;
        f.onResult([this, alive, attempt](const std::monostate*, std::exception_ptr e) {
            if (!alive || attempt != attempt_) return;  // the page is gone, or a newer load decides
            if (e)
                showError();
            else
                showPage();
        });
    }

    void showLoading() {
        clear();
        pack_start(*Gtk::make_managed<EmptyAppBar>(), Gtk::PACK_SHRINK);
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("deferred-loading");
        spinner->get_accessible()->set_name("Loading");
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->set_size_request(32, 32);
        spinner->start();
        pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
        show_all();
    }

    void showError() {
        clear();
        pack_start(*Gtk::make_managed<EmptyAppBar>(), Gtk::PACK_SHRINK);
        auto* centre = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        centre->set_halign(Gtk::ALIGN_CENTER);
        centre->set_valign(Gtk::ALIGN_CENTER);
        auto* text = Gtk::make_managed<Gtk::Label>("This page could not be loaded.");
        text->set_name("deferred-error");
        auto* retry = Gtk::make_managed<Gtk::Button>("Try again");
        retry->set_name("deferred-retry");
        retry->get_style_context()->add_class("suggested-action");
        retry->signal_clicked().connect(
            [this] { Glib::signal_idle().connect_once(sigc::mem_fun(*this, &DeferredPageWidget::startLoad)); });
        centre->pack_start(*text, Gtk::PACK_SHRINK);
        centre->pack_start(*retry, Gtk::PACK_SHRINK);
        pack_start(*centre, Gtk::PACK_EXPAND_WIDGET);
        show_all();
    }

    void showPage() {
        clear();
        Gtk::Widget* page = builder_();
        pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
        show_all();
    }

    CodeUnitLoader load_;
    DeferredPageBuilder builder_;
    platform::WidgetLifetime lifetime_;
    std::uint64_t attempt_ = 0;
};

Gtk::Widget* wrap(const std::shared_ptr<CodeUnits>& units, const char* unit, DeferredPageBuilder builder) {
    std::string name = unit;
    std::shared_ptr<CodeUnits> held = units ? units : std::make_shared<CodeUnits>();
    return deferredPage([held, name] { return held->load(name); }, std::move(builder));
}

}  // namespace

Gtk::Widget* deferredPage(CodeUnitLoader load, DeferredPageBuilder builder) {
    return Gtk::make_managed<DeferredPageWidget>(std::move(load), std::move(builder));
}

Future<void> CodeUnits::load(const std::string& unit) {
    if (loaded(unit)) return platform::makeReadyFuture();
    Future<void> f = loader_ ? loader_(unit) : platform::makeReadyFuture();
    std::weak_ptr<CodeUnits> self = weak_from_this();
    return f.then([self, unit] {
        if (auto units = self.lock()) units->loaded_.insert(unit);
    });
}

const platform::Provider<std::shared_ptr<CodeUnits>> codeUnitsProvider(
    "codeUnitsProvider", [](platform::Ref) { return std::make_shared<CodeUnits>(); }, platform::Lifetime::kept);

std::shared_ptr<CodeUnits> codeUnitsOf(platform::ProviderContainer* container) {
    if (!container) return std::make_shared<CodeUnits>();
    return platform::read(*container, codeUnitsProvider);
}

Gtk::Widget* DeferredAdminDashboardPage::build(std::shared_ptr<CodeUnits> units) const {
    return wrap(units, "admin_dashboard", [] { return static_cast<Gtk::Widget*>(Gtk::make_managed<AdminDashboardPage>()); });
}
Gtk::Widget* DeferredSpaceListManagementPage::build(std::shared_ptr<CodeUnits> units) const {
    return wrap(units, "space_list_management", [] { return spaceListManagementRoute(); });
}
Gtk::Widget* DeferredAdminSpaceDetailPage::build(std::shared_ptr<CodeUnits> units) const {
    std::string id = spaceId;
    std::optional<std::string> t = tab;
    return wrap(units, "admin_space_detail",
                [id, t] { return adminSpaceDetailRoute(id, t); });
}
Gtk::Widget* DeferredSpaceAnalyticsPage::build(std::shared_ptr<CodeUnits> units) const {
    return wrap(units, "space_analytics", [] { return spaceAnalyticsRoute(); });
}
Gtk::Widget* DeferredUserListManagementPage::build(std::shared_ptr<CodeUnits> units) const {
    return wrap(units, "user_list_management", [] { return userListManagementRoute(); });
}
Gtk::Widget* DeferredUserAnalyticsPage::build(std::shared_ptr<CodeUnits> units) const {
    return wrap(units, "user_analytics", [] { return userAnalyticsRoute(); });
}
Gtk::Widget* DeferredAdminManagementPage::build(std::shared_ptr<CodeUnits> units) const {
    return wrap(units, "admin_management", [] { return adminManagementRoute(); });
}
Gtk::Widget* DeferredUserInvitationPage::build(std::shared_ptr<CodeUnits> units) const {
    return wrap(units, "user_invitation", [] { return userInvitationRoute(); });
}
Gtk::Widget* DeferredWaitlistManagementPage::build(std::shared_ptr<CodeUnits> units) const {
    if (!container) return wrap(units, "waitlist_management", [] { return placeholderPage("WaitlistManagementPage"); });
    platform::ProviderContainer* c = container;
    return wrap(units, "waitlist_management", [c] { return waitlistManagementRoute(*c); });
}
Gtk::Widget* DeferredWaitlistApplicationDetailsPage::build(std::shared_ptr<CodeUnits> units) const {
    std::string id = applicationId;
    if (!container)
        return wrap(units, "waitlist_application_details",
                    [id] { return placeholderPage("WaitlistApplicationDetailsPage", {{"applicationId", id}}); });
    platform::ProviderContainer* c = container;
    return wrap(units, "waitlist_application_details", [c, id] { return waitlistApplicationDetailsRoute(*c, id); });
}
Gtk::Widget* DeferredEmailTemplatesPage::build(std::shared_ptr<CodeUnits> units) const {
    if (!container) return wrap(units, "email_templates", [] { return placeholderPage("EmailTemplatesPage"); });
    platform::ProviderContainer* c = container;
    return wrap(units, "email_templates", [c] { return emailTemplatesRoute(*c); });
}
Gtk::Widget* DeferredEmailTemplateEditorPage::build(std::shared_ptr<CodeUnits> units) const {
    std::string id = templateId;
    if (!container)
        return wrap(units, "email_template_editor",
                    [id] { return placeholderPage("EmailTemplateEditorPage", {{"templateId", id}}); });
    platform::ProviderContainer* c = container;
    return wrap(units, "email_template_editor", [c, id] { return emailTemplateEditorRoute(*c, id); });
}
Gtk::Widget* DeferredMyProgressPage::build(std::shared_ptr<CodeUnits> units) const {
    if (!container) return wrap(units, "my_progress", [] { return placeholderPage("MyProgressPage"); });
    platform::ProviderContainer* c = container;
    return wrap(units, "my_progress", [c]() -> Gtk::Widget* { return Gtk::make_managed<MyProgressPage>(*c); });
}
Gtk::Widget* DeferredCaseDetailPage::build(std::shared_ptr<CodeUnits> units) const {
    PageArguments args{{"caseId", caseId}, {"scrollToComments", boolText(scrollToComments)},
                       {"showFeedback", boolText(showFeedback)}};
    if (!container) return wrap(units, "case_detail", [args] { return placeholderPage("CaseDetailPage", args); });
    platform::ProviderContainer* c = container;
    const std::string id = caseId;
    const bool toComments = scrollToComments;
    const bool feedback = showFeedback;
    return wrap(units, "case_detail", [c, id, toComments, feedback]() -> Gtk::Widget* {
        return Gtk::make_managed<CaseDetailPage>(*c, id, toComments, feedback);
    });
}
Gtk::Widget* DeferredImageCommentView::build(std::shared_ptr<CodeUnits> units) const {
    std::string id = caseId;
    const auto* args = std::any_cast<ImageCommentViewArguments>(&arguments);
    if (args == nullptr) {
        // A typed-in or restored location carries no comment to show.
        return wrap(units, "image_comment", [id] { return placeholderPage("ImageCommentView", {{"caseId", id}}); });
    }
    ImageCommentViewArguments shown = *args;
    return wrap(units, "image_comment", [shown] { return Gtk::make_managed<ImageCommentView>(shown); });
}
Gtk::Widget* DeferredVeskaChatPage::build(std::shared_ptr<CodeUnits> units) const {
    if (!container) return wrap(units, "veska_chat", [] { return placeholderPage("VeskaChatPage"); });
    platform::ProviderContainer* c = container;
    return wrap(units, "veska_chat", [c]() -> Gtk::Widget* { return Gtk::make_managed<VeskaChatPage>(*c); });
}

namespace {

std::shared_ptr<CodeUnits> routeCodeUnits(platform::RouteContext& ctx) {
    return codeUnitsOf(ctx.hasContainer() ? &ctx.container() : nullptr);
}

// A page of route `R`, built from the route's record.
template <class R, class Build>
void addDeferred(RoutedPages& pages, const char* name, Build build) {
    pages[name] = [build](platform::RouteContext& ctx, const platform::RouterState& s) -> Gtk::Widget* {
        return build(R::fromState(s), routeCodeUnits(ctx));
    };
}

// A page whose route carries nothing it needs.
template <class Page>
void addPlainDeferred(RoutedPages& pages, const char* name) {
    pages[name] = [](platform::RouteContext& ctx, const platform::RouterState&) -> Gtk::Widget* {
        return Page{}.build(routeCodeUnits(ctx));
    };
}

}  // namespace

void addDeferredPages(RoutedPages& pages) {
    using Units = std::shared_ptr<CodeUnits>;
    pages[CaseDetailPageRoute::kName] = [](platform::RouteContext& ctx, const platform::RouterState& s) -> Gtk::Widget* {
        const auto r = CaseDetailPageRoute::fromState(s);
        return DeferredCaseDetailPage{r.caseId, r.scrollToComments.value_or(false), r.showFeedback.value_or(false),
                                      ctx.hasContainer() ? &ctx.container() : nullptr}
            .build(routeCodeUnits(ctx));
    };
    addDeferred<ImageCommentViewRoute>(pages, ImageCommentViewRoute::kName, [](const ImageCommentViewRoute& r, Units units) {
        return DeferredImageCommentView{r.caseId, r.arguments}.build(std::move(units));
    });
    addDeferred<AdminSpaceDetailPageRoute>(pages, AdminSpaceDetailPageRoute::kName,
                                           [](const AdminSpaceDetailPageRoute& r, Units units) {
                                               return DeferredAdminSpaceDetailPage{r.spaceId, r.tab}.build(std::move(units));
                                           });
    addDeferred<EmailTemplateEditorPageRoute>(pages, EmailTemplateEditorPageRoute::kName,
                                              [](const EmailTemplateEditorPageRoute& r, Units units) {
                                                  return DeferredEmailTemplateEditorPage{r.templateId}.build(std::move(units));
                                              });
    pages[MyProgressPageRoute::kName] = [](platform::RouteContext& ctx, const platform::RouterState&) -> Gtk::Widget* {
        return DeferredMyProgressPage{ctx.hasContainer() ? &ctx.container() : nullptr}.build(routeCodeUnits(ctx));
    };
    addPlainDeferred<DeferredSpaceAnalyticsPage>(pages, SpaceAnalyticsPageRoute::kName);
    addPlainDeferred<DeferredUserInvitationPage>(pages, UserInvitationPageRoute::kName);
    addPlainDeferred<DeferredUserAnalyticsPage>(pages, UserAnalyticsPageRoute::kName);
    addPlainDeferred<DeferredEmailTemplatesPage>(pages, EmailTemplatesPageRoute::kName);
}

}  // namespace quorvane

#include "app/views/admin/email_templates/email_templates_page.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>

#include "app/config/router/records/admin.h"
#include "app/repositories/email_template/email_template_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/permission_aware.h"
#include "app/widgets/shared/state_views.h"
#include "platform/async/best_effort.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"

namespace quorvane {

namespace {

void clearTemplateBox(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

Gtk::Label* templateLine(const std::string& text, const char* style) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class(style);
    return label;
}

}  // namespace

EmailTemplateItem::EmailTemplateItem(EmailTemplate emailTemplate, std::function<void()> onTap)
    : template_(std::move(emailTemplate)) {
    set_name("email-template-item");
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("admin-management-tile");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* icon = Gtk::make_managed<MIcon>("email", 24);
    icon->get_style_context()->add_class("admin-tile-icon");
    icon->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    column->set_valign(Gtk::ALIGN_CENTER);
    lines_.push_back(template_.name);
    column->pack_start(*templateLine(template_.name, "admin-console-strong"), Gtk::PACK_SHRINK);
    if (template_.subject) {
        auto* subject = templateLine(*template_.subject, "admin-console-muted");
        subject->set_ellipsize(Pango::ELLIPSIZE_END);
        subject->set_single_line_mode(true);
        lines_.push_back(*template_.subject);
        column->pack_start(*subject, Gtk::PACK_SHRINK);
    }
    if (template_.updatedAt) {
        const std::string updated = "Updated: " + emailTemplateDate(*template_.updatedAt);
        lines_.push_back(updated);
        column->pack_start(*templateLine(updated, "email-template-small"), Gtk::PACK_SHRINK);
    }
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 22);
    chevron->set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(*chevron, Gtk::PACK_SHRINK);
    add(*row);
    std::string spoken = template_.name;
    if (template_.subject) spoken += ". " + *template_.subject;
    a11y::setName(*this, spoken);
    signal_clicked().connect([onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

EmailTemplatesPage::EmailTemplatesPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("email-templates-page");
    auto* bar = Gtk::make_managed<PageBar>("Email Templates", PageBar::backOr(*this, "/admin"));
    refresh_ = Gtk::make_managed<Gtk::Button>();
    refresh_->set_name("email-templates-refresh");
    refresh_->set_relief(Gtk::RELIEF_NONE);
    refresh_->add(*Gtk::make_managed<MIcon>("refresh", 22));
    refresh_->set_tooltip_text("Refresh");
    a11y::setName(*refresh_, "Refresh");
    refresh_->set_valign(Gtk::ALIGN_CENTER);
    auto alive = lifetime_.token();
    refresh_->signal_clicked().connect([this, alive] {
        if (alive) refresh().ignore();
    });
    bar->pack_end(*refresh_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);

    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->set_name("email-templates-area");
    stack_->set_vexpand(true);
    stack_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);

    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name("email-templates-loading");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    a11y::setName(*spinner, "Loading templates");
    stack_->add(*spinner, "loading");

    listBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    listBox_->set_name("email-templates-list");
    listBox_->set_margin_start(16);
    listBox_->set_margin_end(16);
    listBox_->set_margin_top(16);
    listBox_->set_margin_bottom(16);
    // The rows start at the top, not centred in the page.
    listBox_->set_vexpand(true);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->add(*Gtk::make_managed<MPageWidth>(960, listBox_));
    auto* pull = Gtk::make_managed<platform::PullToRefresh>(*scrolled, [this, alive] {
        if (!alive) return platform::makeReadyFuture();
        return refresh();
    });
    stack_->add(*pull, "list");

    auto* empty = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    empty->set_name("email-templates-empty");
    empty->set_halign(Gtk::ALIGN_CENTER);
    empty->set_valign(Gtk::ALIGN_CENTER);
    auto* mail = Gtk::make_managed<MIcon>("mail_outline", 64);
    mail->get_style_context()->add_class("admin-console-muted");
    empty->pack_start(*mail, Gtk::PACK_SHRINK);
    auto* none = templateLine("No email templates found", "admin-console-heading");
    none->set_halign(Gtk::ALIGN_CENTER);
    empty->pack_start(*none, Gtk::PACK_SHRINK);
    auto* hint = templateLine("Email templates will appear here when configured in OneSignal.", "admin-console-muted");
    hint->set_halign(Gtk::ALIGN_CENTER);
    hint->set_justify(Gtk::JUSTIFY_CENTER);
    empty->pack_start(*hint, Gtk::PACK_SHRINK);
    stack_->add(*empty, "empty");

    errorBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    errorBox_->set_name("email-templates-error");
    stack_->add(*errorBox_, "error");
    pack_start(*stack_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    stack_->set_visible_child("loading");
    state_ = "loading";
    platform::ProviderBinding::watch(*this, container_, emailTemplatesProvider, [this, alive](const auto&) {
        if (alive) render();
    });
}

EmailTemplatesPage::~EmailTemplatesPage() { lifetime_.end(); }

std::vector<EmailTemplateItem*> EmailTemplatesPage::items() const {
    std::vector<EmailTemplateItem*> out;
    for (Gtk::Widget* child : listBox_->get_children())
        if (auto* item = dynamic_cast<EmailTemplateItem*>(child)) out.push_back(item);
    return out;
}

platform::Future<void> EmailTemplatesPage::refresh() {
    container_.invalidate(emailTemplatesProvider.def());
    // The page shows a failure itself.
    return platform::settled(platform::readFuture(container_, emailTemplatesProvider), "e-mail templates reload");
}

void EmailTemplatesPage::open(const EmailTemplate& emailTemplate) {
    EmailTemplateEditorPageRoute route;
    route.templateId = emailTemplate.id;
    if (platform::Router* router = platform::routerOf(*this)) router->go(route.location());
}

void EmailTemplatesPage::render() {
    const auto v = platform::read(container_, emailTemplatesProvider);
    // A reload keeps what the page shows until it settles.
    if (v.isLoading() && state_ != "loading") return;
    if (v.hasError()) {
        state_ = "error";
        clearTemplateBox(*errorBox_);
        auto alive = lifetime_.token();
        errorBox_->pack_start(*Gtk::make_managed<ErrorStateView>(ErrorStateView::Params{
                                  .title = "Error loading templates",
                                  .error = v.error(),
                                  .onRetry =
                                      [this, alive] {
                                          if (alive) refresh().ignore();
                                      },
                                  .retryLabel = "Retry"}),
                              Gtk::PACK_EXPAND_WIDGET);
        errorBox_->show_all();
        stack_->set_visible_child("error");
        return;
    }
    const auto* templates = v.valueOrNull();
    if (!templates) {
        state_ = "loading";
        stack_->set_visible_child("loading");
        return;
    }
    if (templates->empty()) {
        state_ = "empty";
        stack_->set_visible_child("empty");
        return;
    }
    state_ = "list";
    clearTemplateBox(*listBox_);
    for (const EmailTemplate& t : *templates) {
        auto* item = Gtk::make_managed<EmailTemplateItem>(t, [this, t] { open(t); });
        listBox_->pack_start(*item, Gtk::PACK_SHRINK);
    }
    listBox_->show_all();
    stack_->set_visible_child("list");
}

Gtk::Widget* emailTemplatesRoute(platform::ProviderContainer& container) {
    platform::ProviderContainer* c = &container;
    return Gtk::make_managed<PermissionAwareRoute>(
        PermissionAwareRoute::Params{
            .permission = "isQuorvaneAdmin",
            .page = [c]() -> Gtk::Widget* { return Gtk::make_managed<EmailTemplatesPage>(*c); },
            .deniedMessage = "Access denied. Only Quorvane Administrators can access email templates."},
        &container);
}

}  // namespace quorvane

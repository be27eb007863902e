#include "app/views/spaces/ce_offerings/ce_offering_detail_page.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/models/credential_vault/vault_dates.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/spaces/ce_offerings/ce_offering_providers.h"
#include "app/views/spaces/ce_offerings/ce_offering_rules.h"
#include "app/views/spaces/ce_offerings/ce_offerings_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/share_link.h"
#include "app/widgets/shared/share_origin.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {
namespace {

Gtk::Label* ceLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_halign(Gtk::ALIGN_START);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (styleClass) l->get_style_context()->add_class(styleClass);
    return l;
}

}  // namespace

CeOfferingDetailPage::CeOfferingDetailPage(platform::ProviderContainer& container, std::string spaceId,
                                           std::string offeringId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      spaceId_(std::move(spaceId)),
      offeringId_(std::move(offeringId)) {
    ensureCeOfferingStyles();
    set_name("ce-offering-detail-page");
    auto* bar = Gtk::make_managed<PageBar>(
        "CE offering", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                        .tooltip = [] { return std::string("Back"); },
                                        .visible = [this] { return routerCanGoBack(*this); },
                                        .onPressed = [this] { routerGoBack(*this); }});
    pack_start(*bar, Gtk::PACK_SHRINK);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, ceOfferingProvider(CeOfferingKey{spaceId_, offeringId_}),
                                     [this, alive](const platform::AsyncValue<CeOffering>& v) {
                                         if (!alive) return;
                                         offering_ = v;
                                         render();
                                     });
    platform::ProviderBinding::watch(*this, container_, ceAttendeeCandidatesProvider(spaceId_),
                                     [this, alive](const platform::AsyncValue<std::vector<EnrichedSpaceMember>>& v) {
                                         if (!alive) return;
                                         members_ = v;
                                         render();
                                     });
}

CeOfferingDetailPage::~CeOfferingDetailPage() { lifetime_.end(); }

void CeOfferingDetailPage::toggle(const std::string& userId, bool on) {
    if (!selected_ || issuing_) return;
    if (on) selected_->insert(userId);
    else selected_->erase(userId);
    if (issueButton_) issueButton_->setEnabled(!selected_->empty());
}

void CeOfferingDetailPage::render() {
    issueButton_ = nullptr;
    ceClear(body_);
    const CeOffering* offering = offering_ && !offering_->hasError() ? offering_->valueOrNull() : nullptr;
    if (!offering) {
        if (offering_ && offering_->hasError()) {
            if (isCeOfferingsUnavailable(offering_->error()))
                body_.pack_start(*Gtk::make_managed<CeOfferingsUnavailableState>(), Gtk::PACK_EXPAND_WIDGET);
            else
                body_.pack_start(*ceCentredText(ceOfferingsErrorMessage(offering_->error()), "ceOffering.error"),
                                 Gtk::PACK_EXPAND_WIDGET);
        } else {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_name("ceOffering.loading");
            spinner->set_halign(Gtk::ALIGN_CENTER);
            spinner->set_valign(Gtk::ALIGN_CENTER);
            spinner->set_vexpand(true);
            spinner->start();
            body_.pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
        }
        body_.show_all();
        return;
    }
    if (!selected_) {
        selected_.emplace();
        for (const CeOfferingAttendee& a : offering->attendees) selected_->insert(a.userId);
    }
    Gtk::Box* column = nullptr;
    auto* scroll = ceScrollingColumn(column);
    column->set_spacing(8);
    column->pack_start(*ceLabel(offering->title, "ce-page-title"), Gtk::PACK_SHRINK);
    column->pack_start(*ceLabel(ceOfferingDetailLine(*offering), "ce-line"), Gtk::PACK_SHRINK);
    column->pack_start(*ceLabel("Instructors: " + offering->instructors), Gtk::PACK_SHRINK);
    if (offering->location) column->pack_start(*ceLabel(*offering->location), Gtk::PACK_SHRINK);
    const bool issued = offering->issued();
    if (issued) {
        auto* banner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        banner->set_name("ceOffering.issuedBanner");
        banner->get_style_context()->add_class("ce-banner");
        banner->pack_start(*Gtk::make_managed<MIcon>("verified", 20), Gtk::PACK_SHRINK);
        const std::string text = "Issued " + displayDate(offering->issuedAt);
        banner->pack_start(*ceLabel(text), Gtk::PACK_EXPAND_WIDGET);
        a11y::setName(*banner, text);
        column->pack_start(*banner, Gtk::PACK_SHRINK);
    }
    auto* heading = ceLabel("Attendees", "ce-heading");
    heading->set_margin_top(8);
    column->pack_start(*heading, Gtk::PACK_SHRINK);

    const std::vector<EnrichedSpaceMember>* members =
        members_ && !members_->hasError() ? members_->valueOrNull() : nullptr;
    if (members_ && members_->hasError()) {
        column->pack_start(*ceLabel(ceOfferingsErrorMessage(members_->error()), "ce-error"), Gtk::PACK_SHRINK);
    } else if (!members) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("ceOffering.attendeesLoading");
        spinner->set_margin_top(16);
        spinner->set_margin_bottom(16);
        spinner->start();
        column->pack_start(*spinner, Gtk::PACK_SHRINK);
    } else {
        auto alive = lifetime_.token();
        for (const CeAttendeeRow& row : ceAttendeeRows(*members, offering->attendees)) {
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* tick = Gtk::make_managed<Gtk::CheckButton>(row.name);
            tick->set_name("ceOffering.attendee." + row.userId);
            tick->set_active(selected_->count(row.userId) > 0);
            tick->set_sensitive(!issued && !issuing_);
            a11y::setName(*tick, row.name);
            if (!row.member) a11y::setDescription(*tick, "No longer a member of this space");
            tick->signal_toggled().connect([this, alive, tick, id = row.userId] {
                if (alive) toggle(id, tick->get_active());
            });
            line->pack_start(*tick, Gtk::PACK_EXPAND_WIDGET);
            if (issued && offering->attended(row.userId)) {
                auto* share = Gtk::make_managed<Gtk::Button>("Share PDF");
                share->set_name("ceOffering.sharePdf." + row.userId);
                share->set_relief(Gtk::RELIEF_NONE);
                share->get_style_context()->add_class("ce-share");
                a11y::setName(*share, "Share PDF");
                a11y::setDescription(*share, "The certificate of " + row.name);
                share->signal_clicked().connect([this, alive, share, id = row.userId] {
                    if (alive) sharePdf(*share, id).ignore();
                });
                line->pack_start(*share, Gtk::PACK_SHRINK);
            }
            column->pack_start(*line, Gtk::PACK_SHRINK);
        }
    }
    if (error_) {
        auto* error = ceLabel(*error_, "ce-error");
        error->set_name("ceOffering.issueError");
        column->pack_start(*error, Gtk::PACK_SHRINK);
    }
    if (!issued) {
        auto alive = lifetime_.token();
        auto* button = Gtk::make_managed<CButton>(
            "Issue certificates",
            [this, alive] {
                if (alive) issue().ignore();
            },
            CButton::Type::filled, "ceOffering.issue");
        button->setEnabled(!issuing_ && !selected_->empty());
        button->setLoading(issuing_);
        button->set_margin_top(8);
        column->pack_start(*button, Gtk::PACK_SHRINK);
        issueButton_ = button;
    }
    body_.pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    body_.show_all();
}

platform::Future<void> CeOfferingDetailPage::issue() {
    const CeOffering* shown = offering_ && !offering_->hasError() ? offering_->valueOrNull() : nullptr;
    if (!shown || !selected_ || issuing_ || selected_->empty()) co_return;
    auto alive = lifetime_.token();
    CDialog dialog;
    dialog.title = "Issue certificates?";
    dialog.content = ceIssueQuestion(selected_->size(), shown->hours);
    dialog.type = DialogType::confirmation;
    dialog.confirmLabel = "Issue";
    dialog.cancelKey = "ceOffering.issueCancel";
    dialog.confirmKey = "ceOffering.issueConfirm";
    dialog.closesWithContext = true;
    auto asking = dialog.show(*this);
    const bool yes = co_await std::move(asking);
    if (!yes || !alive) co_return;
    issuing_ = true;
    error_.reset();
    render();
    std::shared_ptr<CeOfferingsApi> api = platform::read(container_, ceOfferingsApiProvider);
    const std::vector<std::string> ids(selected_->begin(), selected_->end());
    std::exception_ptr failure;
    try {
        auto saving = api->setAttendees(spaceId_, offeringId_, ids);
        co_await std::move(saving);
        auto issuing = api->issue(spaceId_, offeringId_);
        co_await std::move(issuing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (!failure) {
        platform::invalidate(container_, ceOfferingProvider(CeOfferingKey{spaceId_, offeringId_}));
        platform::invalidate(container_, ceOfferingsProvider(spaceId_));
    }
    issuing_ = false;
    if (failure) error_ = ceOfferingsErrorMessage(failure);
    render();
}

platform::Future<void> CeOfferingDetailPage::sharePdf(Gtk::Widget& from, std::string userId) {
    auto alive = lifetime_.token();
    const platform::ShareOrigin origin = shareOriginFor(from);
    std::shared_ptr<CeOfferingsApi> api = platform::read(container_, ceOfferingsApiProvider);
    std::shared_ptr<LinkSharer> sharer = platform::read(container_, linkSharerProvider);
    std::exception_ptr failure;
    try {
        auto fetching = api->certificateUrl(spaceId_, offeringId_, userId);
        const std::string link = co_await std::move(fetching);
        if (link.empty()) throw std::runtime_error("no certificate link");
        if (!alive) co_return;
        auto sharing = sharer->share(*this, link, origin);
        co_await std::move(sharing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !alive) co_return;
    platform::SnackbarHost* host = platform::SnackbarHost::of(*this);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) co_return;
    platform::SnackbarOptions options;
    options.message = ceOfferingsErrorMessage(failure);
    host->showSnackbar(std::move(options));
}

}  // namespace quorvane

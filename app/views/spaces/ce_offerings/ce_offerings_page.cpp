#include "app/views/spaces/ce_offerings/ce_offerings_page.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <any>

#include "app/views/spaces/ce_offerings/ce_offering_providers.h"
#include "app/views/spaces/ce_offerings/ce_offering_rules.h"
#include "app/views/spaces/ce_offerings/ce_offerings_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/page_bar.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

CeOfferingsPage::CeOfferingsPage(platform::ProviderContainer& container, std::string spaceId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), spaceId_(std::move(spaceId)) {
    ensureCeOfferingStyles();
    set_name("ce-offerings-page");
    auto* bar = Gtk::make_managed<PageBar>(
        "CE certificates", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                            .tooltip = [] { return std::string("Back"); },
                                            .visible = [this] { return routerCanGoBack(*this); },
                                            .onPressed = [this] { routerGoBack(*this); }});
    pack_start(*bar, Gtk::PACK_SHRINK);
    overlay_.add(body_);
    fab_ = Gtk::make_managed<Gtk::Button>();
    fab_->set_name("ceOfferings.new");
    fab_->get_style_context()->add_class("ce-fab");
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    face->pack_start(*Gtk::make_managed<MIcon>("add", 20), Gtk::PACK_SHRINK);
    face->pack_start(*Gtk::make_managed<Gtk::Label>("New offering"), Gtk::PACK_SHRINK);
    fab_->add(*face);
    a11y::setName(*fab_, "New offering");
    fab_->set_halign(Gtk::ALIGN_END);
    fab_->set_valign(Gtk::ALIGN_END);
    // Beside the floating launcher, which keeps the corner.
    fab_->set_margin_end(88);
    fab_->set_margin_bottom(28);
    overlay_.add_overlay(*fab_);
    pack_start(overlay_, Gtk::PACK_EXPAND_WIDGET);
    auto alive = lifetime_.token();
    fab_->signal_clicked().connect([this, alive] {
        if (alive) openForm().ignore();
    });
    show_all();
    platform::ProviderBinding::watch(*this, container_, ceOfferingsProvider(spaceId_),
                                     [this, alive](const platform::AsyncValue<std::vector<CeOffering>>& value) {
                                         if (alive) render(value);
                                     });
}

CeOfferingsPage::~CeOfferingsPage() { lifetime_.end(); }

std::string CeOfferingsPage::pathFor(const std::string& spaceId) { return "/spaces/" + spaceId + "/ce-offerings"; }

void CeOfferingsPage::render(const platform::AsyncValue<std::vector<CeOffering>>& value) {
    ceClear(body_);
    const std::vector<CeOffering>* offerings = value.hasError() ? nullptr : value.valueOrNull();
    if (!offerings && !value.hasError()) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("ceOfferings.loading");
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->set_vexpand(true);
        spinner->start();
        body_.pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    } else if (value.hasError()) {
        if (isCeOfferingsUnavailable(value.error())) {
            body_.pack_start(*Gtk::make_managed<CeOfferingsUnavailableState>(), Gtk::PACK_EXPAND_WIDGET);
        } else {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            box->set_valign(Gtk::ALIGN_CENTER);
            box->set_vexpand(true);
            auto* text = ceCentredText(ceOfferingsErrorMessage(value.error()), "ceOfferings.error");
            text->set_vexpand(false);
            auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
            retry->set_name("ceOfferings.retry");
            retry->set_halign(Gtk::ALIGN_CENTER);
            auto alive = lifetime_.token();
            retry->signal_clicked().connect([this, alive] {
                if (alive) platform::invalidate(container_, ceOfferingsProvider(spaceId_));
            });
            box->pack_start(*text, Gtk::PACK_SHRINK);
            box->pack_start(*retry, Gtk::PACK_SHRINK);
            body_.pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
        }
    } else if (offerings->empty()) {
        body_.pack_start(
            *ceCentredText("No CE offerings yet. Create one for a meeting, tick who attended, and issue certificates.",
                           "ceOfferings.empty"),
            Gtk::PACK_EXPAND_WIDGET);
    } else {
        Gtk::Box* column = nullptr;
        auto* scroll = ceScrollingColumn(column);
        scroll->set_name("ceOfferings.list");
        column->set_spacing(8);
        // Room for the floating button under the last card.
        column->set_margin_bottom(96);
        for (const CeOffering& o : *offerings) {
            auto* card = Gtk::make_managed<Gtk::Button>();
            card->set_name("ceOfferings.offering." + o.id);
            card->set_relief(Gtk::RELIEF_NONE);
            card->get_style_context()->add_class("ce-card");
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
            auto* title = Gtk::make_managed<Gtk::Label>(o.title);
            title->set_halign(Gtk::ALIGN_START);
            title->set_line_wrap(true);
            title->set_xalign(0);
            title->get_style_context()->add_class("ce-title");
            const std::string lineText = ceOfferingListLine(o);
            auto* line = Gtk::make_managed<Gtk::Label>(lineText);
            line->set_halign(Gtk::ALIGN_START);
            line->get_style_context()->add_class("ce-line");
            texts->pack_start(*title, Gtk::PACK_SHRINK);
            texts->pack_start(*line, Gtk::PACK_SHRINK);
            card->add(*texts);
            a11y::setName(*card, o.title);
            a11y::setDescription(*card, lineText);
            auto alive = lifetime_.token();
            card->signal_clicked().connect([this, alive, id = o.id] {
                if (alive) openOffering(id).ignore();
            });
            column->pack_start(*card, Gtk::PACK_SHRINK);
        }
        body_.pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    }
    body_.show_all();
}

platform::Future<void> CeOfferingsPage::openOffering(std::string offeringId) {
    platform::Router* r = platform::routerOf(*this);
    if (!r) co_return;
    auto alive = lifetime_.token();
    auto leaving = r->push(pathFor(spaceId_) + "/" + offeringId);
    try {
        co_await std::move(leaving);
    } catch (...) {
    }
    // Whatever happened there, the list may have changed.
    if (alive) platform::invalidate(container_, ceOfferingsProvider(spaceId_));
}

platform::Future<void> CeOfferingsPage::openForm() {
    platform::Router* r = platform::routerOf(*this);
    if (!r) co_return;
    auto alive = lifetime_.token();
    auto closing = r->push(pathFor(spaceId_) + "/new");
    std::any result;
    try {
        result = co_await std::move(closing);
    } catch (...) {
    }
    const bool* created = std::any_cast<bool>(&result);
    if (alive && created && *created) platform::invalidate(container_, ceOfferingsProvider(spaceId_));
}

}  // namespace quorvane

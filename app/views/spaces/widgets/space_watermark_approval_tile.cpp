#include "app/views/spaces/widgets/space_watermark_approval_tile.h"

#include <gtkmm/label.h>

#include "app/repositories/watermark/watermark_repository.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {
namespace {

void watermarkToast(Gtk::Widget& near, const std::string& text, const std::string& role) {
    platform::SnackbarHost* host = platform::SnackbarHost::of(near);
    if (!host) host = platform::SnackbarHost::root();
    if (!host) return;
    platform::SnackbarOptions options;
    options.message = text;
    options.colorRole = role;
    host->showSnackbar(std::move(options));
}

}  // namespace

SpaceWatermarkApprovalTile::SpaceWatermarkApprovalTile(platform::ProviderContainer& container, std::string spaceId)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), container_(container), spaceId_(std::move(spaceId)) {
    set_name("space-watermark-approval");
    set_margin_start(16);
    set_margin_end(16);
    set_no_show_all(true);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, watermarkCatalogProvider,
                                     [this, alive](const platform::AsyncValue<WatermarkCatalog>& v) {
                                         if (!alive) return;
                                         const WatermarkCatalog* catalog = v.hasError() ? nullptr : v.valueOrNull();
                                         // Loading, failed or without a mark of this space: nothing.
                                         mark_ = catalog && !v.isLoading() ? markForThisSpace(*catalog, spaceId_)
                                                                           : std::nullopt;
                                         render();
                                     });
}

SpaceWatermarkApprovalTile::~SpaceWatermarkApprovalTile() { lifetime_.end(); }

std::optional<WatermarkAsset> SpaceWatermarkApprovalTile::markForThisSpace(const WatermarkCatalog& catalog,
                                                                           const std::string& spaceId) {
    for (const WatermarkAsset& m : catalog.approvableSpaceMarks())
        if (m.spaceId ? *m.spaceId == spaceId : m.ownerId == spaceId) return m;
    return std::nullopt;
}

std::string SpaceWatermarkApprovalTile::subtitleFor(const WatermarkAsset& mark) {
    if (mark.approvedForMembers.value_or(false))
        return "Members see \"" + mark.name + "\" in the mark picker when they export a case.";
    return "Only you can use it. Turn this on and members will see it in the mark picker when they export a case.";
}

void SpaceWatermarkApprovalTile::render() {
    for (Gtk::Widget* child : get_children()) gtk_widget_destroy(GTK_WIDGET(child->gobj()));
    switch_ = nullptr;
    if (!mark_) {
        hide();
        return;
    }
    pack_start(*Gtk::make_managed<MIcon>("branding_watermark", 24), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    const std::string title = "Let members use this space's logo as a watermark";
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_halign(Gtk::ALIGN_START);
    t->set_xalign(0);
    t->set_line_wrap(true);
    t->get_style_context()->add_class("invite-entry-title");
    const std::string subtitle = subtitleFor(*mark_);
    auto* s = Gtk::make_managed<Gtk::Label>(subtitle);
    s->set_halign(Gtk::ALIGN_START);
    s->set_xalign(0);
    s->set_line_wrap(true);
    s->get_style_context()->add_class("invite-entry-subtitle");
    texts->pack_start(*t, Gtk::PACK_SHRINK);
    texts->pack_start(*s, Gtk::PACK_SHRINK);
    pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    switch_ = Gtk::make_managed<Gtk::Switch>();
    switch_->set_name(kSwitchKey);
    switch_->set_valign(Gtk::ALIGN_CENTER);
    reflecting_ = true;
    switch_->set_active(mark_->approvedForMembers.value_or(false));
    reflecting_ = false;
    switch_->set_sensitive(!busy_);
    a11y::setName(*switch_, title);
    a11y::setDescription(*switch_, subtitle);
    auto alive = lifetime_.token();
    switch_->property_active().signal_changed().connect([this, alive] {
        if (!alive || reflecting_ || busy_ || !switch_) return;
        setApproval(switch_->get_active()).ignore();
    });
    pack_start(*switch_, Gtk::PACK_SHRINK);
    for (Gtk::Widget* child : get_children()) child->show_all();
    show();
}

platform::Future<void> SpaceWatermarkApprovalTile::setApproval(bool wanted) {
    if (!mark_ || busy_) co_return;
    auto alive = lifetime_.token();
    busy_ = true;
    if (switch_) switch_->set_sensitive(false);
    std::shared_ptr<WatermarkRepository> repository = platform::read(container_, watermarkRepositoryProvider);
    auto writing = repository->setSpaceApproval(mark_->id, wanted);
    const WatermarkWriteResult result = co_await std::move(writing);
    if (!alive) co_return;
    busy_ = false;
    if (result.ok) {
        platform::invalidate(container_, watermarkCatalogProvider);
        platform::invalidate(container_, exportWatermarkOptionsProvider);
        watermarkToast(*this, wanted ? "Members can now use this logo on their exports." : "Members can no longer use this logo.",
                       "success");
        if (switch_) switch_->set_sensitive(true);
        co_return;
    }
    // Refused: the switch shows the approval as it stands.
    render();
    watermarkToast(*this, result.message.value_or("Could not change that. Please try again."), "danger");
}

}  // namespace quorvane

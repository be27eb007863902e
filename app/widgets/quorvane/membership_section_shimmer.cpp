#include "app/widgets/quorvane/membership_section_shimmer.h"

#include "app/widgets/quorvane/app_shimmer.h"

namespace quorvane {

MembershipShimmerTile::MembershipShimmerTile() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("membership-shimmer-tile");
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    card->get_style_context()->add_class("m-card");
    card->set_border_width(16);
    card->pack_start(*Gtk::make_managed<SkeletonShape>(44, 44, 8), Gtk::PACK_SHRINK);
    auto* bars = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    bars->set_valign(Gtk::ALIGN_CENTER);
    auto* first = Gtk::make_managed<SkeletonShape>(180, 16, 4);
    first->set_halign(Gtk::ALIGN_START);
    auto* second = Gtk::make_managed<SkeletonShape>(120, 12, 4);
    second->set_halign(Gtk::ALIGN_START);
    bars->pack_start(*first, Gtk::PACK_SHRINK);
    bars->pack_start(*second, Gtk::PACK_SHRINK);
    card->pack_start(*bars, Gtk::PACK_SHRINK);
    auto* shimmer = Gtk::make_managed<AppShimmer>(card);
    shimmer->set_margin_bottom(12);
    pack_start(*shimmer, Gtk::PACK_SHRINK);
}

MembershipSectionShimmer::MembershipSectionShimmer() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("membership-section-shimmer");
    auto* tile = Gtk::make_managed<MembershipShimmerTile>();
    tile->set_margin_bottom(24);
    pack_start(*tile, Gtk::PACK_SHRINK);
}

}  // namespace quorvane

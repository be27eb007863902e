#include "app/views/auth/invite_registration/invite_brand_panel.h"

#include <gdkmm/pixbuf.h>
#include <glibmm/error.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "app/utils/unicode_text.h"
#include "app/views/auth/invite_registration/invite_registration_policy.h"
#include "app/views/auth/widgets/login_brand_mark.h"
#include "app/widgets/quorvane/accessibility.h"

namespace quorvane {

bool inviteHasInviterMessage(const InviteModel* invite) {
    return invite && invite->inviterMessage && !text::trim(*invite->inviterMessage).empty();
}

InviteLogoCard::InviteLogoCard(int height) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    get_style_context()->add_class("invite-logo-card");
    set_halign(Gtk::ALIGN_START);
    auto* image = Gtk::make_managed<Gtk::Image>();
    try {
        image->set(Gdk::Pixbuf::create_from_file(bundledDataFile("assets/images/quorvane-logo.png"), -1, height, true));
    } catch (const Glib::Error&) {
        // Without the file the card keeps its size, empty.
        image->set_size_request(height, height);
    }
    pack_start(*image, Gtk::PACK_SHRINK);
    a11y::setRole(*this, ATK_ROLE_IMAGE);
    a11y::setName(*this, "Quorvane");
    a11y::exclude(*image);
}

InviteInviterMessageBlock::InviteInviterMessageBlock(const InviteModel* invite, bool onBrand)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name(kName);
    if (!inviteHasInviterMessage(invite)) {
        set_no_show_all(true);
        hide();
        return;
    }
    get_style_context()->add_class("invite-inviter-message");
    if (onBrand) get_style_context()->add_class("on-brand");
    auto* quote = Gtk::make_managed<Gtk::Label>(*invite->inviterMessage);
    quote->set_line_wrap(true);
    quote->set_max_width_chars(44);
    quote->set_xalign(0);
    quote->get_style_context()->add_class("invite-inviter-quote");
    pack_start(*quote, Gtk::PACK_EXPAND_WIDGET);
}

InviteBrandPanel::InviteBrandPanel(const InviteModel* invite) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 20) {
    set_name(kName);
    get_style_context()->add_class("invite-brand-panel");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 20);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_halign(Gtk::ALIGN_START);
    column->set_margin_start(56);
    column->set_margin_end(56);
    column->pack_start(*Gtk::make_managed<InviteLogoCard>(120), Gtk::PACK_SHRINK);
    auto* headline = Gtk::make_managed<Gtk::Label>(inviteBannerHeadline(invite));
    headline->set_line_wrap(true);
    headline->set_max_width_chars(24);
    headline->set_xalign(0);
    headline->get_style_context()->add_class("invite-brand-headline");
    a11y::setRole(*headline, ATK_ROLE_HEADING);
    column->pack_start(*headline, Gtk::PACK_SHRINK);
    auto* subline = Gtk::make_managed<Gtk::Label>(inviteBannerSubline(invite));
    subline->set_line_wrap(true);
    subline->set_max_width_chars(40);
    subline->set_xalign(0);
    subline->get_style_context()->add_class("invite-brand-subline");
    column->pack_start(*subline, Gtk::PACK_SHRINK);
    if (inviteHasInviterMessage(invite))
        column->pack_start(*Gtk::make_managed<InviteInviterMessageBlock>(invite, true), Gtk::PACK_SHRINK);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
}

}  // namespace quorvane

#include "app/views/main/account/account_avatar.h"

#include <glib.h>
#include <gtkmm/stylecontext.h>

#include <cstdint>

#include "app/models/user/user_model.h"
#include "app/views/shared/images/avatar_palette.h"
#include "app/views/shared/images/cached_image.h"
#include "platform/ui/discard_child.h"
#include "app/views/shared/widgets/user_avatar.h"
#include "app/views/main/account/account_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

Color AccountAvatar::seedColor(const std::string& seed) { return avatarSeedColor(seed); }

AccountAvatar::AccountAvatar(int side)
    : Glib::ObjectBase("QuorvaneAccountAvatar"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), side_(side) {
    ensureAccountStyles();
    set_name("account-avatar");
    auto style = get_style_context();
    style->add_class("account-avatar");
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    // A square of its side, whatever its content would like.
    set_hexpand(false);
    set_vexpand(false);
    fill_ = Gtk::CssProvider::create();
    style->add_provider(fill_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    initials_.set_halign(Gtk::ALIGN_CENTER);
    initials_.set_valign(Gtk::ALIGN_CENTER);
    glyph_ = Gtk::make_managed<MIcon>("person", 0.45 * side);
    side_ = 0;
    setSide(side);
    pack_start(initials_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*glyph_, Gtk::PACK_EXPAND_WIDGET);
    initials_.set_no_show_all(true);
    glyph_->set_no_show_all(true);
    glyph_->show();
    a11y::exclude(*this);
    a11y::exclude(initials_);
}

void AccountAvatar::setSide(int side) {
    if (side == side_) return;
    side_ = side;
    auto style = get_style_context();
    style->remove_class("small");
    style->remove_class("large");
    style->add_class(side <= 48 ? "small" : "large");
    set_size_request(side, side);
    // The initials take 0.4 of the side, as on every member avatar.
    auto attrs = Pango::AttrList();
    auto size = Pango::Attribute::create_attr_size_absolute(static_cast<int>(0.4 * side * PANGO_SCALE));
    attrs.insert(size);
    initials_.set_attributes(attrs);
    glyph_->setSize(0.45 * side);
    // The photo is made again at the new side.
    if (photoMember_) {
        photoId_.reset();
        const UserModel member = *photoMember_;
        showPhoto(member);
    }
}

void AccountAvatar::showPhoto(const UserModel& member) {
    const bool has = member.photo && (!member.photo->id.empty() || member.photo->hasImageData());
    const std::optional<std::string> id = has ? std::optional<std::string>(member.photo->id) : std::nullopt;
    if (has)
        photoMember_ = member;
    else
        photoMember_.reset();
    if (id == photoId_ && (photo_ != nullptr) == has) return;
    photoId_ = id;
    if (photo_) platform::discardChild(*this, *photo_);
    photo_ = nullptr;
    if (!has) return;
    // The photo is the avatar's own square, with the avatar's corners.
    CachedImageParams p = memberAvatarParams(member, side_ / 2.0, ImageShape::rectangle);
    p.cornerRadius = side_ <= 48 ? 10 : 12;
    photo_ = Gtk::make_managed<CachedImage>(std::move(p));
    pack_start(*photo_, Gtk::PACK_SHRINK);
    photo_->show_all();
}

void AccountAvatar::setMember(const UserModel& member) {
    showPhoto(member);
    auto initials = userAvatarInitials(&member);
    seed_ = userAvatarSeed(&member);
    const bool disc = seed_ && initials && !initials->empty();
    initials_.set_text(disc ? *initials : "");
    initials_.set_visible(disc && !photo_);
    glyph_->set_visible(!disc && !photo_);
    fill_->load_from_data(seed_ ? ".account-avatar { background-color: " + seedColor(*seed_).css() + "; }" : "");
}

std::string AccountAvatar::shownInitials() const { return initials_.get_visible() ? initials_.get_text() : ""; }

}  // namespace quorvane

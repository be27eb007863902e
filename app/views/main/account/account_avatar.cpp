#include "app/views/main/account/account_avatar.h"

#include <glib.h>
#include <gtkmm/stylecontext.h>

#include <cstdint>

#include "app/models/user/user_model.h"
#include "app/utils/unicode_text.h"
#include "app/views/main/account/account_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

constexpr std::uint32_t kPalette[12] = {0xFF1E88E5, 0xFF00897B, 0xFFE65100, 0xFF6D4C41, 0xFF8E24AA, 0xFF00ACC1,
                                        0xFFD81B60, 0xFFF4511E, 0xFF3949AB, 0xFF5E35B1, 0xFF546E7A, 0xFFC0CA33};

std::string trimmed(const std::optional<std::string>& s) { return s ? text::trim(*s) : std::string(); }

// The first `count` characters, upper-cased.
std::string leading(const std::string& s, std::size_t count) {
    auto chars = text::codePoints(s);
    std::string out;
    for (std::size_t i = 0; i < chars.size() && i < count; ++i) out += chars[i];
    return text::toUpper(out);
}

}  // namespace

std::optional<std::string> AccountAvatar::initialsFor(const UserModel* member) {
    if (!member) return std::nullopt;
    std::string given = trimmed(member->preferredFirstName);
    if (given.empty()) given = trimmed(member->firstName);
    const std::string family = trimmed(member->lastName);
    if (!given.empty() && !family.empty()) return leading(given, 1) + leading(family, 1);
    if (!given.empty()) return leading(given, 2);
    if (!family.empty()) return leading(family, 2);
    const std::string email = trimmed(member->email);
    const std::string local = email.substr(0, email.find('@'));
    if (local.empty()) return std::nullopt;
    return leading(local, 2);
}

std::optional<std::string> AccountAvatar::seedFor(const UserModel* member) {
    if (!member) return std::nullopt;
    if (member->id && !member->id->empty()) return member->id;
    if (member->email && !member->email->empty()) return member->email;
    return std::nullopt;
}

Color AccountAvatar::seedColor(const std::string& seed) {
    // One-at-a-time over the UTF-16 code units, kept to 30 bits and never 0.
    glong units = 0;
    gunichar2* utf16 = g_utf8_to_utf16(seed.c_str(), static_cast<glong>(seed.size()), nullptr, &units, nullptr);
    std::uint32_t h = 0;
    for (glong i = 0; utf16 && i < units; ++i) {
        h += utf16[i];
        h += h << 10;
        h ^= h >> 6;
    }
    g_free(utf16);
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    h &= (1u << 30) - 1;
    if (h == 0) h = 1;
    return Color(kPalette[h % 12]);
}

AccountAvatar::AccountAvatar(int side)
    : Glib::ObjectBase("QuorvaneAccountAvatar"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), side_(side) {
    ensureAccountStyles();
    set_name("account-avatar");
    auto style = get_style_context();
    style->add_class("account-avatar");
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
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
}

void AccountAvatar::setMember(const UserModel& member) {
    auto initials = initialsFor(&member);
    seed_ = seedFor(&member);
    const bool disc = seed_ && initials && !initials->empty();
    initials_.set_text(disc ? *initials : "");
    initials_.set_visible(disc);
    glyph_->set_visible(!disc);
    fill_->load_from_data(seed_ ? ".account-avatar { background-color: " + seedColor(*seed_).css() + "; }" : "");
}

std::string AccountAvatar::shownInitials() const { return initials_.get_visible() ? initials_.get_text() : ""; }

}  // namespace quorvane

#include "app/views/main/account/profile_drawer_header.h"

#include <gtkmm/stylecontext.h>

#include "app/providers/user/current_user_controller.h"
#include "app/views/main/account/account_avatar.h"
#include "app/views/main/account/account_styles.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

ProfileDrawerHeader::ProfileDrawerHeader(bool collapsed)
    : Glib::ObjectBase("QuorvaneProfileDrawerHeader"), Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), collapsed_(collapsed) {
    ensureAccountStyles();
    set_name("account-member-block");
    set_halign(collapsed ? Gtk::ALIGN_CENTER : Gtk::ALIGN_START);
    progress_.set_size_request(20, 20);
    progress_.set_halign(Gtk::ALIGN_CENTER);
    progress_.set_valign(Gtk::ALIGN_CENTER);
    avatar_ = Gtk::make_managed<AccountAvatar>(collapsed ? 48 : 68);

    name_.set_name("account-name");
    name_.get_style_context()->add_class("text-title-medium");
    name_.get_style_context()->add_class("account-name");
    name_.set_xalign(0);
    name_.set_line_wrap(true);
    name_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    name_.set_lines(2);
    name_.set_ellipsize(Pango::ELLIPSIZE_END);
    name_.set_max_width_chars(16);
    position_.set_name("account-position");
    position_.get_style_context()->add_class("text-body-small");
    position_.get_style_context()->add_class("account-position");
    position_.set_xalign(0);
    position_.set_ellipsize(Pango::ELLIPSIZE_END);
    position_.set_max_width_chars(20);
    position_.set_single_line_mode(true);
    text_.set_valign(Gtk::ALIGN_CENTER);
    text_.pack_start(name_, Gtk::PACK_SHRINK);
    text_.pack_start(position_, Gtk::PACK_SHRINK);

    pack_start(progress_, Gtk::PACK_SHRINK);
    avatarSize_.add(*avatar_);
    avatarSize_.set_valign(Gtk::ALIGN_CENTER);
    const int side = collapsed ? 48 : 68;
    avatarSize_.setSize(side, side);
    pack_start(avatarSize_, Gtk::PACK_SHRINK);
    pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
    // What shows is decided by the member's state, not by show_all().
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&progress_, avatar_, &text_, &position_})
        w->set_no_show_all(true);
    text_.show();
    name_.show();
    text_.hide();

    // The block follows the member once it is placed under a container's scope.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (following_) return;
        if (platform::ProviderContainer* container = platform::ProviderScope::of(*this)) follow(*container);
    });
}

void ProfileDrawerHeader::setCollapsed(bool collapsed) {
    if (collapsed == collapsed_) return;
    collapsed_ = collapsed;
    set_halign(collapsed ? Gtk::ALIGN_CENTER : Gtk::ALIGN_START);
    const int side = collapsed ? 48 : 68;
    avatar_->setSide(side);
    platform::TweenOptions o;
    o.curve = platform::Curve::easeInOut;
    avatarSize_.animateTo(side, side, o).ignore();
    text_.set_visible(shows_ == Shows::member && !collapsed);
}

void ProfileDrawerHeader::follow(platform::ProviderContainer& container) {
    following_ = true;
    platform::ProviderBinding::watch(
        *this, container, currentUserControllerProvider,
        [this](const platform::AsyncValue<std::optional<UserModel>>& state) {
            const UserModel* member = nullptr;
            if (!state.hasError())
                if (const auto* value = state.valueOrNull(); value && *value) member = &**value;
            const bool loading = state.isLoading() && !member;
            shows_ = member ? Shows::member : loading ? Shows::progress : Shows::nothing;
            progress_.set_visible(loading);
            if (loading)
                progress_.start();
            else
                progress_.stop();
            avatar_->set_visible(member != nullptr);
            text_.set_visible(member && !collapsed_);
            if (!member) return;
            avatar_->setMember(*member);
            name_.set_text(member->displayName());
            const std::optional<std::string> position = member->shownPositionLabel();
            position_.set_text(position.value_or(""));
            position_.set_visible(position.has_value() && !position->empty());
        });
}

}  // namespace quorvane

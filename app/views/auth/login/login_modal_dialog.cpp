#include "app/views/auth/login/login_modal_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>

#include "app/views/auth/login/sign_in_form.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/ui/dialogs.h"

namespace quorvane {

namespace {

constexpr int kMaxWidth = 400;
constexpr int kMaxHeight = 500;

}  // namespace

platform::Future<bool> LoginModalDialog::show(Gtk::Widget& context, platform::ProviderContainer& container) {
    platform::DialogBuilder<bool> build = [&container](std::shared_ptr<platform::DialogHandle<bool>> handle) {
        std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        column->set_name("loginModal");
        column->set_margin_start(24);
        column->set_margin_end(24);
        column->set_margin_top(16);
        column->set_margin_bottom(24);

        auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* title = Gtk::make_managed<Gtk::Label>("Sign in");
        title->set_xalign(0);
        title->set_hexpand(true);
        title->get_style_context()->add_class("text-headline-small");
        a11y::setRole(*title, ATK_ROLE_HEADING);
        top->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        auto* close = Gtk::make_managed<Gtk::Button>();
        close->set_name("loginModal.close");
        close->get_style_context()->add_class("m-icon-button");
        close->get_style_context()->add_class("circular");
        auto* x = Gtk::make_managed<MIcon>("close", 22);
        a11y::exclude(*x);
        close->add(*x);
        a11y::setName(*close, "Close");
        close->set_tooltip_text("Close");
        close->signal_clicked().connect([weak] {
            if (auto h = weak.lock()) h->close(false);
        });
        top->pack_end(*close, Gtk::PACK_SHRINK);
        column->pack_start(*top, Gtk::PACK_SHRINK);

        auto* form = Gtk::make_managed<SignInForm>(container, [weak] {
            if (auto h = weak.lock()) h->close(true);
        });
        column->pack_start(*form, Gtk::PACK_SHRINK);

        auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroll->set_propagate_natural_height(true);
        scroll->set_max_content_height(kMaxHeight);
        scroll->set_max_content_width(kMaxWidth);
        scroll->set_propagate_natural_width(true);
        scroll->add(*column);
        scroll->show_all();
        return scroll;
    };
    return platform::showDialog<bool>(context, std::move(build)).then([](std::optional<bool> result) {
        return result.value_or(false);
    });
}

}  // namespace quorvane

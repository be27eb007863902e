#include "app/views/auth/widgets/login_brand_mark.h"

#include <gdkmm/pixbuf.h>
#include <glibmm/fileutils.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/views/auth/widgets/auth_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "embedding/app/app_host.h"
#include "platform/async/best_effort.h"

#ifndef QUORVANE_SOURCE_DATA_DIR
#define QUORVANE_SOURCE_DATA_DIR "data"
#endif

namespace quorvane {

namespace {

constexpr int kLogoSize = 56;

}  // namespace

std::string bundledDataFile(const std::string& relative) {
    if (auto* host = embedding::AppHost::instanceOrNull(); host && !host->dataDirectory().empty())
        return host->dataDirectory() + "/" + relative;
    return std::string(QUORVANE_SOURCE_DATA_DIR) + "/" + relative;
}

LoginBrandMark::LoginBrandMark() : Glib::ObjectBase("QuorvaneLoginBrandMark"), Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
    ensureAuthStyles();
    set_name("login.logo");
    set_halign(Gtk::ALIGN_CENTER);
    // Without the file the name alone is the mark.
    platform::bestEffort("logo load", [&] {
        auto pixbuf = Gdk::Pixbuf::create_from_file(bundledDataFile("app_icon.png"), kLogoSize, kLogoSize, true);
        auto* image = Gtk::make_managed<Gtk::Image>(pixbuf);
        a11y::exclude(*image);
        pack_start(*image, Gtk::PACK_SHRINK);
    });
    auto* name = Gtk::make_managed<Gtk::Label>("Quorvane");
    name->get_style_context()->add_class("auth-brand-name");
    a11y::exclude(*name);
    pack_start(*name, Gtk::PACK_SHRINK);
    a11y::setRole(*this, ATK_ROLE_IMAGE);
    a11y::setName(*this, "Quorvane");
    show_all_children();
}

}  // namespace quorvane

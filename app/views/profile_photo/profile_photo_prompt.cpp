#include "app/views/main/main_page.h"
#include "app/views/profile_photo/google_photo_offer.h"
#include "app/views/profile_photo/profile_photo_prompt.h"

#include <atk/atk.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>

#include "app/config/router/records/main.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/widget_watch.h"

// Every awaited future is named first: g++ 12 mishandles temporaries
// inside a co_await expression.

namespace quorvane {

namespace {

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

}  // namespace

std::string formatProfilePhotoDeadline(const platform::DateTime& deadline) {
    const platform::DateTime utc = deadline.toUtc();
    return std::string(kMonths[(utc.month() - 1) % 12]) + " " + std::to_string(utc.day());
}

ProfilePhotoPromptText profilePhotoPromptText(ProfilePhotoStatus status, const ProfilePhotoRequirement& requirement) {
    if (status == ProfilePhotoStatus::softGate)
        return {"Add a profile photo to keep posting",
                "Browsing, comments and messages still work. Posting comes back as soon as your photo is up."};
    if (requirement.deadline)
        return {"Add your profile photo", "Required from " + formatProfilePhotoDeadline(*requirement.deadline) +
                                              ", so colleagues know who they are talking to."};
    return {"Add your profile photo", "So colleagues know who they are talking to."};
}

void openProfilePhotoSettings(Gtk::Widget& context) {
    if (platform::Router* router = platform::routerOf(context))
        router->push(ProfileSettingsPageRoute{}.location()).ignore();
}

platform::Future<bool> ensureProfilePhotoForPosting(Gtk::Widget& context) {
    platform::ProviderContainer* container = platform::ProviderScope::of(context);
    if (!container || platform::read(*container, profilePhotoStatusProvider) != ProfilePhotoStatus::softGate)
        co_return true;
    platform::WidgetWatch screen(context);
    platform::DialogBuilder<bool> build = [](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        body->set_name("profile_photo_gate_dialog");
        auto* text = Gtk::make_managed<Gtk::Label>(
            "Posting needs a profile photo now. Add one and you can pick up right where you left off.");
        text->set_line_wrap(true);
        text->set_max_width_chars(50);
        text->set_xalign(0);
        body->pack_start(*text, Gtk::PACK_SHRINK);
        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        actions->set_halign(Gtk::ALIGN_END);
        auto* later = Gtk::make_managed<Gtk::Button>("Not now");
        later->set_name("profile_photo_gate_later");
        later->set_relief(Gtk::RELIEF_NONE);
        auto* add = Gtk::make_managed<Gtk::Button>("Add photo");
        add->set_name("profile_photo_gate_add");
        add->get_style_context()->add_class("suggested-action");
        std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
        later->signal_clicked().connect([weak] {
            if (auto h = weak.lock()) h->close(false);
        });
        add->signal_clicked().connect([weak] {
            if (auto h = weak.lock()) h->close(true);
        });
        actions->pack_start(*later, Gtk::PACK_SHRINK);
        actions->pack_start(*add, Gtk::PACK_SHRINK);
        body->pack_start(*actions, Gtk::PACK_SHRINK);
        return body;
    };
    auto showing = platform::showDialog<bool>(context, std::move(build), {"Add a profile photo first"});
    std::optional<bool> answer = co_await std::move(showing);
    if (answer.value_or(false)) {
        if (Gtk::Widget* still = screen.get(); still && screen.mounted()) openProfilePhotoSettings(*still);
    }
    // The post is not started either way: the member starts again later.
    co_return false;
}

// ---------------------------------------------------------------------------

ProfilePhotoPromptBanner::ProfilePhotoPromptBanner() {
    set_name("profile_photo_prompt_banner");
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(gobj()));
    atk_object_set_role(accessible, ATK_ROLE_PANEL);
    set_no_show_all(true);
    hide();
    signal_realize().connect([this] {
        if (get_data("quorvane-prompt-watched")) return;
        set_data("quorvane-prompt-watched", this);
        if (!platform::ProviderScope::of(*this)) return;
        platform::ProviderBinding::watch(*this, profilePhotoStatusProvider, [this](const ProfilePhotoStatus&) { update(); });
        platform::ProviderBinding::watch(*this, profilePhotoPromptDismissedProvider, [this](const bool&) { update(); });
    });
}

// Most members have their photo: the row waits until the banner shows.
void ProfilePhotoPromptBanner::buildRow() {
    if (label_) return;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_border_width(8);
    row->pack_start(*Gtk::make_managed<Gtk::Image>("avatar-default-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR),
                    Gtk::PACK_SHRINK);
    label_ = Gtk::make_managed<Gtk::Label>();
    label_->set_name("profile_photo_prompt_text");
    label_->set_xalign(0);
    label_->set_line_wrap(true);
    label_->set_lines(3);
    label_->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*label_, Gtk::PACK_EXPAND_WIDGET);
    add_ = Gtk::make_managed<Gtk::Button>("Add photo");
    add_->set_name("profile_photo_prompt_add");
    add_->set_relief(Gtk::RELIEF_NONE);
    add_->set_size_request(48, 48);
    add_->signal_clicked().connect([this] { openProfilePhotoSettings(*this); });
    row->pack_start(*add_, Gtk::PACK_SHRINK);
    later_ = Gtk::make_managed<Gtk::Button>();
    later_->set_name("profile_photo_prompt_later");
    later_->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    later_->set_tooltip_text("Dismiss");
    later_->set_relief(Gtk::RELIEF_NONE);
    later_->set_size_request(48, 48);
    atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(later_->gobj())), "Dismiss");
    later_->signal_clicked().connect([this] {
        if (platform::ProviderContainer* c = platform::ProviderScope::of(*this))
            platform::notifier(*c, profilePhotoPromptDismissedProvider)->setState(true);
    });
    row->pack_start(*later_, Gtk::PACK_SHRINK);
    add(*row);
    row->show_all();
}

Gtk::Button& ProfilePhotoPromptBanner::addButton() {
    buildRow();
    return *add_;
}

Gtk::Button& ProfilePhotoPromptBanner::laterButton() {
    buildRow();
    return *later_;
}

std::string ProfilePhotoPromptBanner::text() const { return label_ ? std::string(label_->get_text()) : std::string(); }

void ProfilePhotoPromptBanner::update() {
    platform::ProviderContainer* container = platform::ProviderScope::of(*this);
    if (!container) return;
    const ProfilePhotoStatus status = platform::read(*container, profilePhotoStatusProvider);
    const bool dismissed = platform::read(*container, profilePhotoPromptDismissedProvider);
    showing_ = status == ProfilePhotoStatus::softGate || (status == ProfilePhotoStatus::prompt && !dismissed);
    if (!showing_) {
        hide();
        return;
    }
    buildRow();
    const ProfilePhotoPromptText text = profilePhotoPromptText(status, platform::read(*container, profilePhotoRequirementProvider));
    label_->set_markup("<b>" + Glib::Markup::escape_text(text.headline) + ".</b> " + Glib::Markup::escape_text(text.body));
    // The soft gate cannot be put off.
    later_->set_visible(status == ProfilePhotoStatus::prompt);
    auto style = get_style_context();
    style->remove_class("secondary-container");
    style->remove_class("error-container");
    style->add_class(status == ProfilePhotoStatus::softGate ? "error-container" : "secondary-container");
    const std::string spoken = text.headline + ". " + text.body;
    // Announced as it changes in the soft gate (a live region).
    if (status == ProfilePhotoStatus::softGate) {
        a11y::setLiveRegion(*this);
        a11y::announce(*this, spoken);
    } else {
        atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(gobj())), spoken.c_str());
    }
    show();
}

void addHomeProfilePhotoSlots(MainPageSlots& slots) {
    slots.homeTopBanner = [] { return Gtk::make_managed<ProfilePhotoPromptBanner>(); };
    slots.homePhotoOfferHost = [] { return Gtk::make_managed<GooglePhotoOfferHost>(); };
}

}  // namespace quorvane

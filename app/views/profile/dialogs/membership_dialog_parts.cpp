#include "app/views/profile/dialogs/membership_dialog_parts.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include "app/views/organization/providers/organization_providers.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

constexpr int kMembershipDialogMaxHeight = 740;

}  // namespace

NotedSnackBar::NotedSnackBar(Gtk::Widget& from) {
    if (platform::SnackbarHost* host = platform::SnackbarHost::of(from)) {
        host_ = platform::WidgetWatch(*host);
        context_ = std::make_unique<WidgetSnackBarContext>(*host);
    }
}

NotedSnackBar::~NotedSnackBar() = default;

SnackBarHost* NotedSnackBar::nearestSnackBarMessenger() const {
    if (!context_ || !host_.get()) return nullptr;
    return context_->nearestSnackBarMessenger();
}

std::string numericDateText(const platform::CivilDate& day) {
    return std::to_string(day.month()) + "/" + std::to_string(day.day()) + "/" + std::to_string(day.year());
}

platform::CivilDate membershipDay(const platform::DateTime& moment) { return platform::CivilDate::fromDateTime(moment); }

MembershipDateField::MembershipDateField(std::string label, std::function<void()> onPress, std::string key)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
    ensureProfileSectionStyles();
    label_.set_text(label);
    label_.set_xalign(0);
    profileAddClass(label_, "pf-body-small");
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    heading->pack_start(label_, Gtk::PACK_SHRINK);
    mark_.set_text(" *");
    profileAddClass(mark_, "pf-body-small pf-error");
    a11y::exclude(mark_);
    mark_.set_no_show_all(true);
    heading->pack_start(mark_, Gtk::PACK_SHRINK);
    pack_start(*heading, Gtk::PACK_SHRINK);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(*Gtk::make_managed<MIcon>("calendar_today", 18), Gtk::PACK_SHRINK);
    value_.set_xalign(0);
    row->pack_start(value_, Gtk::PACK_EXPAND_WIDGET);
    button_.add(*row);
    button_.set_name(key);
    button_.signal_clicked().connect([onPress] {
        if (onPress) onPress();
    });
    pack_start(button_, Gtk::PACK_SHRINK);
    setDate(std::nullopt);
    a11y::setName(button_, label);
    // An owner may keep the field itself hidden; its insides are always shown.
    show_all_children();
}

void MembershipDateField::setFormat(std::function<std::string(const platform::CivilDate&)> format) {
    format_ = std::move(format);
    setDate(day_);
}

void MembershipDateField::setRequired(bool required) { mark_.set_visible(required); }

void MembershipDateField::setDate(const std::optional<platform::CivilDate>& day) {
    day_ = day;
    value_.set_text(day ? (format_ ? format_(*day) : numericDateText(*day)) : "Select date");
    auto style = value_.get_style_context();
    if (day) style->remove_class("muted");
    else style->add_class("muted");
    a11y::setName(button_, label_.get_text() + ", " + value_.get_text());
}

platform::Future<bool> showMembershipDialog(Gtk::Widget& from,
                                            std::function<Gtk::Widget*(std::function<void(bool)> close)> make) {
    auto shown = platform::showDialog<bool>(
        from, [make](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            Gtk::Widget* content = make([weak](bool saved) {
                if (auto h = weak.lock()) h->close(saved);
            });
            // A short window scrolls the dialog rather than cutting it off.
            auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroller->set_propagate_natural_height(true);
            scroller->set_propagate_natural_width(true);
            scroller->set_max_content_height(kMembershipDialogMaxHeight);
            scroller->add(*content);
            return scroller;
        });
    return shown.then([](const std::optional<bool>& saved) { return saved.value_or(false); });
}

void membershipDialogEnterRuns(Gtk::Widget& dialog, std::function<void()> action) {
    dialog.signal_key_press_event().connect(
        [action](GdkEventKey* e) {
            if (e->keyval != GDK_KEY_Return && e->keyval != GDK_KEY_KP_Enter) return false;
            action();
            return true;
        },
        false);
}

Gtk::Widget* membershipPracticeInfo(platform::ProviderContainer& container, const std::string& organizationId,
                                    bool caption, const std::string& name) {
    auto* practice = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    practice->set_name(name);
    platform::ProviderBinding::watch(
        *practice, container, organizationDetailProvider(organizationId),
        [practice, caption, name](const platform::AsyncValue<std::optional<OrganizationModel>>& value) {
            for (Gtk::Widget* child : practice->get_children()) practice->remove(*child);
            if (!value.hasValue() && !value.hasError()) {
                auto* spinner = Gtk::make_managed<Gtk::Spinner>();
                spinner->start();
                practice->pack_start(*spinner, Gtk::PACK_SHRINK);
                practice->pack_start(*profileLabel("Loading practice..."), Gtk::PACK_SHRINK);
                practice->show_all();
                return;
            }
            practice->pack_start(*Gtk::make_managed<MIcon>("business", 20), Gtk::PACK_SHRINK);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            if (!value.hasValue()) {
                texts->pack_start(*profileLabel("Practice"), Gtk::PACK_SHRINK);
            } else {
                const auto& organization = *value.valueOrNull();
                if (caption) texts->pack_start(*profileLabel("Practice", "body-small muted"), Gtk::PACK_SHRINK);
                Gtk::Label* shown = profileLabel(
                    organization && !organization->name.empty() ? organization->name : "Unknown Practice",
                    "body-medium semibold");
                shown->set_name(name + "-name");
                texts->pack_start(*shown, Gtk::PACK_SHRINK);
                std::string place;
                if (organization && !caption)
                    for (const auto* part : {&organization->city, &organization->state})
                        if (*part && !(*part)->empty()) place += (place.empty() ? "" : ", ") + **part;
                if (!place.empty()) texts->pack_start(*profileLabel(place, "body-small muted"), Gtk::PACK_SHRINK);
            }
            practice->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            practice->show_all();
        });
    return practice;
}

Gtk::Widget* membershipDialogHeader(const std::string& icon, const std::string& title, std::function<void()> onClose) {
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    head->pack_start(*Gtk::make_managed<MIcon>(icon, 22), Gtk::PACK_SHRINK);
    Gtk::Label* heading = profileHeading(title, "");
    heading->get_style_context()->add_class("text-title-large");
    head->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::make_managed<MIconButton>(
        MIconButton::Params{.icon = "close", .tooltip = "Close", .onPressed = std::move(onClose)});
    close->set_name("membership_dialog_close");
    a11y::setName(*close, "Close");
    head->pack_end(*close, Gtk::PACK_SHRINK);
    return head;
}

}  // namespace quorvane

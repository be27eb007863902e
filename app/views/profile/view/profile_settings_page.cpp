// The profile settings page's shell: the loading screen, the bar with its
// badge and save control, the tabs built when first shown, the settings-only
// page, and the save. Each tab's body is built in its own file.
#include "app/views/profile/view/profile_settings_page.h"

#include <glibmm/fileutils.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <utility>

#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/core/errors/user_message.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/location/location_controller.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/profile/view/profile_settings_page_parts.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/shared_screens.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/event_loop.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace profile_settings {

namespace {
constexpr int kColumnMaxWidth = 600;
}  // namespace

std::string trimmedText(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

Gtk::Widget* sectionHeader(const std::string& icon, const std::string& title) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->get_style_context()->add_class("profile-settings-section-header");
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 20), Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->set_xalign(0);
    label->get_style_context()->add_class("text-title-medium");
    label->set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
    row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    row->set_margin_top(16);
    row->set_margin_bottom(8);
    return row;
}

Gtk::ScrolledWindow* tabScroller(Gtk::Widget* content, const char* name) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name(name);
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    content->set_margin_start(16);
    content->set_margin_end(16);
    content->set_margin_bottom(64);
    content->set_valign(Gtk::ALIGN_START);
    auto* column = Gtk::make_managed<MPageWidth>(kColumnMaxWidth, content);
    // A short tab starts at the top, as a long one does.
    column->set_valign(Gtk::ALIGN_START);
    scroller->add(*column);
    return scroller;
}

void uiEvent(const char* name) { SentryService::instance().captureUIEvent(name); }

}  // namespace profile_settings

namespace {

const char* const kTabLabels[kProfileSettingsTabCount] = {"Profile", "Location", "Education", "Schedule", "Career"};

std::optional<PickedImageFile> uploadOf(const std::optional<PickedFile>& file) {
    if (!file) return std::nullopt;
    PickedImageFile out;
    out.name = Glib::path_get_basename(file->path);
    out.mimeType = file->mimeType;
    if (file->bytes) {
        out.bytes = *file->bytes;
    } else {
        const std::string data = Glib::file_get_contents(file->path);
        out.bytes.assign(data.begin(), data.end());
    }
    return out;
}

}  // namespace

int ProfileSettingsPage::tabFor(std::int64_t index) { return index >= 0 && index <= 4 ? static_cast<int>(index) : 0; }

ProfileSettingsPage::ProfileSettingsPage(platform::ProviderContainer& container, std::int64_t initialTabIndex)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      initialTabIndex_(initialTabIndex),
      selectedTab_(tabFor(initialTabIndex)) {
    set_name("profile-settings-page");
    firstName = Gtk::EntryBuffer::create();
    lastName = Gtk::EntryBuffer::create();
    preferredFirstName = Gtk::EntryBuffer::create();
    phone = Gtk::EntryBuffer::create();
    npi = Gtk::EntryBuffer::create();
    dentalSchool = Gtk::EntryBuffer::create();
    secondaryEmail = Gtk::EntryBuffer::create();
    bio = Gtk::TextBuffer::create();
    for (const auto& buffer : {firstName, lastName, preferredFirstName, phone, npi, dentalSchool, secondaryEmail})
        buffer->property_text().signal_changed().connect([this] { onTextChanged(); });
    bio->signal_changed().connect([this] { onTextChanged(); });
    content_ = Gtk::make_managed<LoadingScreen>(std::string("Loading..."));
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    watch();
}

ProfileSettingsPage::~ProfileSettingsPage() { lifetime_.end(); }

void ProfileSettingsPage::watch() {
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*this, container_, currentUserProvider,
                                     [this, alive](const std::optional<UserModel>& user) {
                                         if (!alive) return;
                                         member_ = user;
                                         render();
                                     });
    platform::ProviderBinding::watch(*this, container_, currentUserControllerProvider,
                                     [this, alive](const platform::AsyncValue<std::optional<UserModel>>& v) {
                                         if (!alive) return;
                                         const bool busy = v.isLoading() && saving_;
                                         set_sensitive(!busy);
                                     });
}

void ProfileSettingsPage::render() {
    if (!member_) return;
    if (!state_.initialized()) {
        filling_ = true;
        state_.initializeWithUser(*member_);
        const auto& t = state_.texts;
        firstName->set_text(t.firstName);
        lastName->set_text(t.lastName);
        preferredFirstName->set_text(t.preferredFirstName);
        phone->set_text(t.phone);
        npi->set_text(t.npi);
        dentalSchool->set_text(t.dentalSchool);
        secondaryEmail->set_text(t.secondaryEmail);
        bio->set_text(t.bio);
        filling_ = false;
        if (!settingsOnly() && !t.npi.empty()) {
            auto alive = lifetime_.token();
            const std::string saved = t.npi;
            platform::EventLoop::current().addPostFrameCallback([this, alive, saved] {
                if (alive) validateNpiOnLoad(saved).ignore();
            });
        }
    }
    if (shown_ != Shown::loading) {
        refreshBar();
        return;
    }
    remove(*content_);
    if (settingsOnly())
        buildSettings();
    else
        buildTabs();
}

void ProfileSettingsPage::buildSettings() {
    shown_ = Shown::settings;
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* bar = Gtk::make_managed<PageBar>(
        "Settings", PageBar::Leading{.icon = [] { return std::string("arrow_back"); },
                                     .tooltip = [] { return std::string("Back"); },
                                     .visible = [] { return true; },
                                     .onPressed = [this] {
                                         if (routerGoBack(*this)) return;
                                         if (auto* r = platform::routerOf(*this)) r->go("/?tab=me");
                                     }});
    a11y::setName(*bar->leadingButton(), "Back");
    page->pack_start(*bar, Gtk::PACK_SHRINK);
    page->pack_start(*profile_settings::tabScroller(buildAccountTab(), "profile-settings-account"),
                     Gtk::PACK_EXPAND_WIDGET);
    content_ = page;
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

void ProfileSettingsPage::buildTabs() {
    shown_ = Shown::tabs;
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_name("profile-settings-bar");
    bar->set_margin_start(8);
    bar->set_margin_end(16);
    bar->set_margin_top(6);
    auto* back = Gtk::make_managed<MIconButton>(MIconButton::Params{
        .icon = "arrow_back", .tooltip = "Back", .onPressed = [this] {
            if (!routerGoBack(*this))
                if (auto* r = platform::routerOf(*this)) r->go("/account");
        }});
    a11y::setName(*back, "Back");
    bar->pack_start(*back, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    badgeSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    title->pack_start(*badgeSlot_, Gtk::PACK_SHRINK);
    auto* heading = Gtk::make_managed<Gtk::Label>("Edit profile");
    heading->get_style_context()->add_class("text-title-large");
    title->pack_start(*heading, Gtk::PACK_SHRINK);
    title->set_halign(Gtk::ALIGN_CENTER);
    bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    saveSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    saveSlot_->set_size_request(38, 38);
    bar->pack_end(*saveSlot_, Gtk::PACK_SHRINK);
    page->pack_start(*bar, Gtk::PACK_SHRINK);

    std::vector<CTab> tabs;
    for (const char* label : kTabLabels) tabs.push_back(CTab{.text = std::string(label), .key = std::string("profile_settings_tab_") + label});
    tabBar_ = Gtk::make_managed<CTabBar>(CTabBar::Params{
        .tabs = tabs, .isScrollable = true, .selected = static_cast<std::size_t>(selectedTab_),
        .onSelected = [this](std::size_t i) { selectTab(static_cast<int>(i)); }});
    page->pack_start(*tabBar_, Gtk::PACK_SHRINK);
    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->set_vexpand(true);
    page->pack_start(*stack_, Gtk::PACK_EXPAND_WIDGET);
    content_ = page;
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    ensureTab(selectedTab_);
    refreshBar();
    show_all();
}

void ProfileSettingsPage::selectTab(int index) {
    if (index < 0 || index >= kProfileSettingsTabCount || shown_ != Shown::tabs) return;
    selectedTab_ = index;
    if (tabBar_ && tabBar_->selected() != static_cast<std::size_t>(index)) tabBar_->select(static_cast<std::size_t>(index));
    ensureTab(index);
}

void ProfileSettingsPage::ensureTab(int index) {
    auto& slot = built_.at(static_cast<std::size_t>(index));
    if (!slot) {
        Gtk::Widget* body = nullptr;
        switch (index) {
            case 0: body = buildProfileTab(); break;
            case 1: body = buildLocationTab(); break;
            case 2: body = buildEducationTab(); break;
            case 3: body = buildScheduleTab(); break;
            default: body = buildCareerTab(); break;
        }
        body->set_name(std::string("profile-settings-tab-") + kTabLabels[index]);
        slot = body;
        stack_->add(*body, kTabLabels[index]);
        body->show_all();
    }
    stack_->set_visible_child(*slot);
}

bool ProfileSettingsPage::saveControlShown() const {
    return saveSlot_ && !saveSlot_->get_children().empty();
}

void ProfileSettingsPage::refreshBar() {
    if (shown_ != Shown::tabs) return;
    for (Gtk::Widget* c : saveSlot_->get_children()) saveSlot_->remove(*c);
    if (state_.hasChanges()) {
        auto* save = Gtk::make_managed<Gtk::Button>();
        save->set_name("profile_settings_save");
        save->set_size_request(38, 38);
        save->get_style_context()->add_class("profile-settings-save");
        if (saving_) {
            auto* spin = Gtk::make_managed<Gtk::Spinner>();
            spin->set_name("profile_settings_saving");
            spin->start();
            save->add(*spin);
        } else {
            save->add(*Gtk::make_managed<MIcon>("check", 20));
        }
        save->set_tooltip_text("Save");
        a11y::setName(*save, "Save profile");
        save->signal_clicked().connect([this] {
            if (!saving_) updateProfile().ignore();
        });
        saveSlot_->pack_start(*save, Gtk::PACK_SHRINK);
    }
    for (Gtk::Widget* c : badgeSlot_->get_children()) badgeSlot_->remove(*c);
    if (state_.npiSectionShown()) {
        auto* badge = Gtk::make_managed<Gtk::Button>();
        badge->set_name("profile_settings_npi_badge");
        const std::string text = npiBadgeText();
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        row->pack_start(*Gtk::make_managed<MIcon>(text == "NPI Verified" ? "verified" : "badge", 16), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::make_managed<Gtk::Label>(text), Gtk::PACK_SHRINK);
        badge->add(*row);
        ensureProfileSectionStyles();
        badge->get_style_context()->add_class(text == "NPI Verified" ? "npi-badge-success" : "npi-badge-warning");
        a11y::setName(*badge, text);
        badge->signal_clicked().connect([this] { showNpiDialog(); });
        badgeSlot_->pack_start(*badge, Gtk::PACK_SHRINK);
    }
    saveSlot_->show_all();
    badgeSlot_->show_all();
}

std::string ProfileSettingsPage::npiBadgeText() const {
    if (state_.texts.npi.empty()) return "Add NPI";
    return npiResult_ && npiResult_->isValid ? "NPI Verified" : "NPI Pending";
}

void ProfileSettingsPage::onTextChanged() {
    if (filling_) return;
    auto& t = state_.texts;
    t.firstName = firstName->get_text();
    t.lastName = lastName->get_text();
    t.preferredFirstName = preferredFirstName->get_text();
    t.phone = phone->get_text();
    t.npi = npi->get_text();
    t.dentalSchool = dentalSchool->get_text();
    t.secondaryEmail = secondaryEmail->get_text();
    t.bio = bio->get_text();
    state_.onTextChanged();
    refreshBar();
}

void ProfileSettingsPage::changed() {
    refreshBar();
    // Sections that depend on the choices are built again once the control
    // that reported the choice has returned.
    auto alive = lifetime_.token();
    platform::EventLoop::current().post([this, alive] {
        if (!alive) return;
        refreshSection(specialtiesSlot_, &ProfileSettingsPage::buildSpecialties);
        refreshSection(interestsSlot_, &ProfileSettingsPage::buildInterests);
        refreshSection(residencyExtrasSlot_, &ProfileSettingsPage::buildResidencyExtras);
    });
}

void ProfileSettingsPage::refreshSection(Gtk::Box* slot, Gtk::Widget* (ProfileSettingsPage::*build)()) {
    if (!slot) return;
    for (Gtk::Widget* c : slot->get_children()) slot->remove(*c);
    if (Gtk::Widget* w = (this->*build)()) slot->pack_start(*w, Gtk::PACK_SHRINK);
    slot->show_all();
}

void ProfileSettingsPage::setPhoto(std::optional<PickedFile> file) {
    pendingPhoto_ = std::move(file);
    state_.photoPending = pendingPhoto_.has_value();
    refreshBar();
}
// --- Save ------------------------------------------------------------------

void ProfileSettingsPage::snackError(std::exception_ptr error, const std::string& place, const std::string& fallback) {
    logUiError(error, place);
    SnackBarMessenger::showError(WidgetSnackBarContext(*this), userMessageFor(error, fallback));
}

void ProfileSettingsPage::hideCurrentSnack() {
    if (auto* host = platform::SnackbarHost::of(*this)) host->hideCurrentSnackbar();
}

void ProfileSettingsPage::closeWithSuccess() {
    SnackBarMessenger::showSuccess(WidgetSnackBarContext(*this), kProfileSavedText, std::chrono::seconds(2));
    if (!routerGoBack(*this))
        if (auto* r = platform::routerOf(*this)) r->go("/account");
}

platform::Future<void> ProfileSettingsPage::updateProfile() {
    profile_settings::uiEvent("UpdateProfileButtonPressed");
    if (!member_ || saving_) co_return;
    auto alive = lifetime_.token();
    auto locations = platform::notifier(container_, locationControllerProvider);
    if (state_.locationOnlyFinish(*member_)) {
        state_.locationsChanged = false;
        refreshBar();
        auto reloading = locations->refreshLocations();
        co_await std::move(reloading);
        if (alive) closeWithSuccess();
        co_return;
    }
    nlohmann::ordered_json fields = buildProfileMetadataPayload(state_.metadataInputs());
    saving_ = true;
    refreshBar();
    set_sensitive(false);
    std::exception_ptr error;
    try {
        auto controller = platform::notifier(container_, currentUserControllerProvider);
        using profile_settings::trimmedText;
        auto saving = controller->updateProfile(trimmedText(firstName->get_text()), uploadOf(pendingPhoto_),
                                                trimmedText(lastName->get_text()), trimmedText(phone->get_text()),
                                                std::move(fields));
        co_await std::move(saving);
        if (alive && state_.locationsChanged) {
            auto reloading = locations->refreshLocations();
            co_await std::move(reloading);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive) co_return;
    saving_ = false;
    set_sensitive(true);
    if (error) {
        refreshBar();
        snackError(error, "ProfileSettings.saveProfile", kProfileSaveFallback);
        co_return;
    }
    state_.markSaved();
    pendingPhoto_.reset();
    state_.photoPending = false;
    refreshBar();
    closeWithSuccess();
}

}  // namespace quorvane

#include "app/views/profile/view/profile_settings_page.h"

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <map>
#include <utility>

#include "app/api/vexo_instance.h"
#include "app/config/theme/theme_provider.h"
#include "app/core/errors/log_ui_error.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/core/errors/user_message.h"
#include "app/models/enums/dental_interest.h"
#include "app/models/user/canonical_user_field.h"
#include "app/providers/user/current_user_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/handle/handle_repository.h"
#include "app/services/npi/npi_auto_population_service.h"
#include "app/services/npi/npi_link_status_service.h"
#include "app/services/npi/npi_location_enhancement_service.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/services/practice/npi_practice_import_controller.h"
#include "app/views/location/location_controller.h"
#include "app/views/main/me_hub/settings_rows.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/views/profile/providers/faculty_memberships_provider.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/profile/widgets/career_tab_content.h"
#include "app/views/profile/widgets/credentials_section.h"
#include "app/views/profile/widgets/secondary_specialty_chips.h"
#include "app/views/profile/widgets/specialty_picker.h"
#include "app/views/profile_photo/profile_photo_editing.h"
#include "app/views/shared/npi/auto_fill_selection_dialog.h"
#include "app/views/shared/npi/npi_location_selection_dialog.h"
#include "app/views/shared/npi/npi_verification_card.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/interests/dental_interests_selector.h"
#include "app/widgets/location/home_address_form_widget.h"
#include "app/widgets/profile/shared/graduation_year_pickers.h"
#include "app/widgets/profile/shared/handle_settings_field.h"
#include "app/widgets/profile/shared/profile_form_fields.h"
#include "app/widgets/residency/residency_program_selectors.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_page_width.h"
#include "app/widgets/quorvane/m_rows.h"
#include "app/widgets/shared/page_bar.h"
#include "app/widgets/shared/shared_screens.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/async/event_loop.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"

namespace quorvane {

namespace {

constexpr int kColumnMaxWidth = 600;
const char* const kTabLabels[kProfileSettingsTabCount] = {"Profile", "Location", "Education", "Schedule", "Career"};

CareerTabBuilder& careerBuilder() {
    static CareerTabBuilder b;
    return b;
}
ScheduleTabBuilder& scheduleBuilder() {
    static ScheduleTabBuilder b;
    return b;
}

std::string trimmedText(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool sameIgnoringCase(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return false;
    return Glib::ustring(*a).casefold() == Glib::ustring(*b).casefold();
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

// A labelled single-line field bound to a registry entry.
Gtk::Widget* profileField(const std::string& registryName, Glib::RefPtr<Gtk::EntryBuffer> buffer, bool optional,
                          int maxLength = 0, std::function<std::string(std::string_view)> keep = nullptr) {
    const CanonicalUserField* field = fieldByZephName(registryName);
    std::string label = field ? std::string(field->label) : registryName;
    if (optional) label += " (optional)";
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* caption = Gtk::make_managed<Gtk::Label>(label);
    caption->set_xalign(0);
    auto* entry = Gtk::make_managed<Gtk::Entry>(buffer);
    entry->set_name("profile_settings_" + registryName);
    if (field && field->hint) entry->set_placeholder_text(std::string(*field->hint));
    if (maxLength > 0) entry->set_max_length(maxLength);
    if (keep) {
        // Typed and pasted text alike: what the field does not take never lands.
        entry->signal_insert_text().connect(
            [entry, keep](const Glib::ustring& text, int* position) {
                const std::string kept = keep(text.raw());
                if (kept == text.raw()) return;
                g_signal_stop_emission_by_name(entry->gobj(), "insert-text");
                if (!kept.empty()) entry->insert_text(kept, static_cast<int>(Glib::ustring(kept).size()), *position);
            },
            false);
    }
    if (registryName == "firstName" || registryName == "lastName" || registryName == "preferredFirstName")
        entry->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_WORDS);
    a11y::setName(*entry, label);
    caption->set_mnemonic_widget(*entry);
    box->pack_start(*caption, Gtk::PACK_SHRINK);
    box->pack_start(*entry, Gtk::PACK_SHRINK);
    box->set_margin_bottom(8);
    return box;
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

const char* themeLabel(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light: return "Light";
        case ThemeMode::dark: return "Dark";
        case ThemeMode::system: break;
    }
    return "System";
}

const char* themeIcon(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light: return "light_mode";
        case ThemeMode::dark: return "dark_mode";
        case ThemeMode::system: break;
    }
    return "brightness_auto";
}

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

void uiEvent(const char* name) { SentryService::instance().captureUIEvent(name); }

// Where the member is shown: a practice or faculty address as a new
// location. Coordinates the organization does not have stay unset.
UserLocationModel locationFromOrganization(const OrganizationModel& o) {
    UserLocationModel l;
    l.locationType = LocationType::practice;
    l.addressLine1 = o.addressLine1.value_or("");
    l.city = o.city.value_or("");
    l.state = o.state.value_or("");
    l.postalCode = o.postalCode.value_or("");
    l.country = o.country && !o.country->empty() ? *o.country : "USA";
    l.latitude = o.latitude;
    l.longitude = o.longitude;
    l.googlePlaceId = o.googlePlaceId;
    l.isPrimary = true;
    l.isPublic = true;
    l.practiceName = o.name;
    l.practicePhone = o.phone;
    l.practiceWebsite = o.website;
    return l;
}

bool organizationIsPrimary(const OrganizationModel& o, const std::optional<UserLocationModel>& primary) {
    if (!primary || primary->locationType != LocationType::practice) return false;
    if (sameIgnoringCase(primary->practiceName, o.name)) return true;
    if (o.googlePlaceId && primary->googlePlaceId == o.googlePlaceId) return true;
    return primary->addressLine1 && !primary->addressLine1->empty() &&
           sameIgnoringCase(primary->addressLine1, o.addressLine1) && sameIgnoringCase(primary->city, o.city);
}

}  // namespace

std::string npiImportResultText(const NPIPracticeImportResult& result) {
    std::string text = "Imported " + std::to_string(result.summary.practicesCreated + result.summary.practicesLinked) +
                       " practice(s)";
    if (result.summary.locationsCreated > 0)
        text += "\n" + std::to_string(result.summary.locationsCreated) + " location(s) created";
    if (result.hasErrors()) text += "\n" + std::to_string(result.summary.errors) + " error(s)";
    return text;
}

int ProfileSettingsPage::tabFor(std::int64_t index) { return index >= 0 && index <= 4 ? static_cast<int>(index) : 0; }

void ProfileSettingsPage::setCareerTabBuilder(CareerTabBuilder builder) { careerBuilder() = std::move(builder); }
void ProfileSettingsPage::setScheduleTabBuilder(ScheduleTabBuilder builder) { scheduleBuilder() = std::move(builder); }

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
    page->pack_start(*tabScroller(buildAccountTab(), "profile-settings-account"), Gtk::PACK_EXPAND_WIDGET);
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
            case 3:
                body = scheduleBuilder() ? scheduleBuilder()(container_) : nullptr;
                if (!body) body = Gtk::make_managed<Gtk::Box>();
                break;
            default: {
                CareerTabInputs in{*member_, npiResult_, [this] { showLocationImportDialog().ignore(); }};
                body = careerBuilder() ? careerBuilder()(container_, in) : nullptr;
                if (!body) body = Gtk::make_managed<Gtk::Box>();
                break;
            }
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

// --- Profile tab -----------------------------------------------------------

Gtk::Widget* ProfileSettingsPage::buildProfileTab() {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    const UserModel& m = *member_;
    col->pack_start(*sectionHeader("photo_camera", "Profile Photo"), Gtk::PACK_SHRINK);
    auto* photo = Gtk::make_managed<OwnProfilePhotoEditView>(m.photo, pendingPhoto_,
                                                              [this](std::optional<PickedFile> f) { setPhoto(std::move(f)); });
    photo->set_halign(Gtk::ALIGN_CENTER);
    col->pack_start(*photo, Gtk::PACK_SHRINK);
    auto* cloud = Gtk::make_managed<ImportGooglePhotoButton>();
    cloud->set_halign(Gtk::ALIGN_CENTER);
    col->pack_start(*cloud, Gtk::PACK_SHRINK);
    autoFillSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    col->pack_start(*autoFillSlot_, Gtk::PACK_SHRINK);
    refreshSection(autoFillSlot_, &ProfileSettingsPage::buildAutoFillSection);

    col->pack_start(*sectionHeader("person", "Personal Information"), Gtk::PACK_SHRINK);
    auto* names = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    names->set_homogeneous(true);
    names->pack_start(*profileField("firstName", firstName, false), Gtk::PACK_EXPAND_WIDGET);
    names->pack_start(*profileField("lastName", lastName, false), Gtk::PACK_EXPAND_WIDGET);
    col->pack_start(*names, Gtk::PACK_SHRINK);
    col->pack_start(*profileField("phone", phone, false, 20, phoneFieldCharacters), Gtk::PACK_SHRINK);
    col->pack_start(*profileField("preferredFirstName", preferredFirstName, true), Gtk::PACK_SHRINK);
    col->pack_start(*profileField("secondaryEmail", secondaryEmail, true), Gtk::PACK_SHRINK);

    col->pack_start(*sectionHeader("alternate_email", "Handle"), Gtk::PACK_SHRINK);
    if (m.id) {
        HandleSettingsField::Inputs inputs;
        inputs.userId = *m.id;
        inputs.currentHandle = m.handle;
        inputs.handleKnown = m.handleKnown;
        inputs.firstName = m.firstName;
        inputs.lastName = m.lastName;
        platform::ProviderContainer* c = &container_;
        inputs.onSaved = [c](std::string) {
            return platform::notifier(*c, currentUserControllerProvider)->refreshCurrentUser();
        };
        col->pack_start(*Gtk::make_managed<HandleSettingsField>(
                            [c] { return platform::read(*c, handleRepositoryProvider); }, std::move(inputs)),
                        Gtk::PACK_SHRINK);
    }

    col->pack_start(*sectionHeader("info", "About You"), Gtk::PACK_SHRINK);
    const CanonicalUserField* bioField = fieldByZephName("bio");
    auto* bioLabel = Gtk::make_managed<Gtk::Label>(std::string(bioField ? bioField->label : "Bio") + " (optional)");
    bioLabel->set_xalign(0);
    col->pack_start(*bioLabel, Gtk::PACK_SHRINK);
    auto* bioView = Gtk::make_managed<Gtk::TextView>(bio);
    bioView->set_name("profile_settings_bio");
    bioView->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    bioView->set_accepts_tab(false);
    bioView->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_WORDS);
    bioView->set_top_margin(8);
    bioView->set_bottom_margin(8);
    bioView->set_left_margin(8);
    bioView->set_right_margin(8);
    bioView->get_style_context()->add_class("profile-settings-bio");
    a11y::setName(*bioView, bioLabel->get_text());
    // Two lines at least; past four it scrolls.
    int lineWidth = 0, lineHeight = 0;
    bioView->create_pango_layout("Ag")->get_pixel_size(lineWidth, lineHeight);
    auto* bioScroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    bioScroller->set_name("profile_settings_bio_scroll");
    bioScroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    bioScroller->set_shadow_type(Gtk::SHADOW_IN);
    bioScroller->set_min_content_height(2 * lineHeight + 16);
    bioScroller->set_max_content_height(4 * lineHeight + 16);
    bioScroller->set_propagate_natural_height(true);
    bioScroller->add(*bioView);
    col->pack_start(*bioScroller, Gtk::PACK_SHRINK);

    col->pack_start(*sectionHeader("work", "Professional Position"), Gtk::PACK_SHRINK);
    positionSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    col->pack_start(*positionSlot_, Gtk::PACK_SHRINK);
    refreshSection(positionSlot_, &ProfileSettingsPage::buildPositionSelector);
    specialtiesSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    col->pack_start(*specialtiesSlot_, Gtk::PACK_SHRINK);
    refreshSection(specialtiesSlot_, &ProfileSettingsPage::buildSpecialties);
    interestsSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    col->pack_start(*interestsSlot_, Gtk::PACK_SHRINK);
    refreshSection(interestsSlot_, &ProfileSettingsPage::buildInterests);
    return tabScroller(col, "profile-settings-profile-scroll");
}

Gtk::Widget* ProfileSettingsPage::buildPositionSelector() {
    return ProfileFormFields::buildPositionSelector(
        [this](JobPosition p) {
            state_.selectedPosition = p;
            changed();
        },
        state_.selectedPosition);
}

Gtk::Widget* ProfileSettingsPage::buildAutoFillSection() {
    if (!state_.npiSectionShown() || !npiResult_ || !npiResult_->isValid || !npiSuggestions_ ||
        !npiSuggestions_->hasSuggestions())
        return nullptr;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_name("profile-settings-auto-fill");
    box->pack_start(*sectionHeader("auto_fix_high", "Auto-Fill from NPI"), Gtk::PACK_SHRINK);
    auto* lead = Gtk::make_managed<Gtk::Label>("Use your verified NPI data to quickly fill in profile information.");
    lead->set_xalign(0);
    lead->set_line_wrap(true);
    lead->get_style_context()->add_class("text-body-small");
    box->pack_start(*lead, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    auto* fill = Gtk::make_managed<MButton>(MButton::Params{.label = "Auto-Fill Profile",
                                                            .onPressed = [this, alive] {
                                                                if (alive) showAutoFillDialog().ignore();
                                                            },
                                                            .variant = MButtonVariant::secondary,
                                                            .icon = "auto_fix_high",
                                                            .expand = true,
                                                            .key = "profile_settings_auto_fill"});
    fill->set_size_request(-1, 44);
    box->pack_start(*fill, Gtk::PACK_SHRINK);
    box->set_margin_bottom(32);
    return box;
}

platform::Future<void> ProfileSettingsPage::showAutoFillDialog() {
    auto alive = lifetime_.token();
    if (!npiSuggestions_ || !npiSuggestions_->hasSuggestions()) {
        SnackBarMessenger::showInfo(WidgetSnackBarContext(*this), "No profile suggestions available",
                                    std::chrono::seconds(2));
        co_return;
    }
    const NPIFieldSuggestions suggestions = *npiSuggestions_;
    auto asking = AutoFillSelectionDialog::show(
        *this, AutoFillSelectionInputs::of(suggestions, firstName->get_text(), lastName->get_text(), phone->get_text(),
                                           std::string(state_.selectedPosition.name())));
    const std::optional<std::map<std::string, bool>> chosen = co_await std::move(asking);
    if (!alive || !chosen || chosen->empty()) co_return;
    handleAutoFillSelections(*chosen, suggestions);
}

void ProfileSettingsPage::handleAutoFillSelections(const std::map<std::string, bool>& chosen,
                                                   const NPIFieldSuggestions& suggestions) {
    auto picked = [&](const char* key) -> const std::string* {
        auto it = chosen.find(key);
        if (it == chosen.end() || !it->second) return nullptr;
        const SuggestionValue* v = suggestions.find(key);
        const std::string* text = v ? std::get_if<std::string>(v) : nullptr;
        return text && !text->empty() ? text : nullptr;
    };
    bool applied = false;
    for (const auto& [key, buffer] : {std::pair{"firstName", firstName}, std::pair{"lastName", lastName},
                                      std::pair{"phone", phone}})
        if (const std::string* value = picked(key)) {
            buffer->set_text(*value);
            applied = true;
        }
    if (const std::string* value = picked("position")) {
        state_.selectedPosition = JobPosition::fromJson(*value);
        applied = true;
        refreshSection(positionSlot_, &ProfileSettingsPage::buildPositionSelector);
    }
    if (const std::string* value = picked("practiceName")) {
        state_.practiceNameSuggestion = *value;
        state_.isDirty = true;
        applied = true;
    }
    if (auto it = chosen.find("location"); it != chosen.end() && it->second) {
        state_.locationsChanged = true;
        platform::notifier(container_, locationControllerProvider)->refreshLocations().ignore();
    }
    if (applied) state_.isDirty = true;
    changed();
    if (applied)
        SnackBarMessenger::showSuccess(WidgetSnackBarContext(*this), "Profile updated with NPI data",
                                       std::chrono::seconds(2));
}

Gtk::Widget* ProfileSettingsPage::buildSpecialties() {
    if (!state_.specialtiesShown()) return nullptr;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_margin_top(12);
    SpecialtyPicker::Params p;
    p.npiTaxonomies = member_->npiTaxonomies;
    p.value = state_.displaySpecialty;
    p.npiDefault = state_.npiDefaultSpecialty();
    if (state_.selectedPosition != JobPosition::other) p.positionDefault = state_.selectedPosition;
    p.onChanged = [this](std::optional<JobPosition> chosen) {
        state_.chooseDisplaySpecialty(chosen);
        changed();
    };
    box->pack_start(*Gtk::make_managed<SpecialtyPicker>(std::move(p)), Gtk::PACK_SHRINK);
    const std::optional<JobPosition> primary = state_.displaySpecialty ? state_.displaySpecialty : state_.npiDefaultSpecialty();
    box->pack_start(*Gtk::make_managed<SecondarySpecialtyChips>(SecondarySpecialtyChips::Params{
                        .selected = state_.secondarySpecialties,
                        .onChanged = [this](std::vector<JobPosition> next) {
                            state_.secondarySpecialties = std::move(next);
                            changed();
                        },
                        .npiTaxonomies = member_->npiTaxonomies,
                        .primarySpecialty = primary}),
                    Gtk::PACK_SHRINK);
    return box;
}

Gtk::Widget* ProfileSettingsPage::buildInterests() {
    if (state_.selectedPosition != JobPosition::dentalStudent) return nullptr;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    box->set_margin_top(24);
    box->pack_start(*sectionHeader("favorite", "Interests & Specialties"), Gtk::PACK_SHRINK);
    std::vector<DentalInterest> chosen;
    for (const std::string& name : state_.selectedInterests)
        for (DentalInterest i : DentalInterest::values())
            if (i.name() == name) chosen.push_back(i);
    box->pack_start(*Gtk::make_managed<DentalInterestsSelector>(
                        chosen,
                        [this](std::vector<DentalInterest> next) {
                            std::vector<std::string> names;
                            for (DentalInterest i : next) names.emplace_back(i.name());
                            state_.setInterests(std::move(names));
                            refreshBar();
                        },
                        "", "Select areas of dentistry that interest you"),
                    Gtk::PACK_SHRINK);
    return box;
}

void ProfileSettingsPage::showNpiDialog() {
    auto api = platform::read(container_, vexoInstanceProvider(std::nullopt));
    auto alive = lifetime_.token();
    platform::showDialog<bool>(
        *this,
        [this, api, alive](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            box->set_size_request(400, -1);
            box->pack_start(*Gtk::make_managed<NPIStatusBadge>(
                                npi,
                                [this, alive](const std::optional<NPIValidationResult>& r) {
                                    if (alive) handleNpiValidationChanged(r);
                                },
                                api),
                            Gtk::PACK_SHRINK);
            auto* done = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Done", .onPressed = [handle] { handle->close(true); }, .key = "profile_settings_npi_done"});
            done->set_halign(Gtk::ALIGN_END);
            box->pack_start(*done, Gtk::PACK_SHRINK);
            return box;
        },
        platform::DialogOptions{.title = "NPI Verification"})
        .ignore();
}

platform::Future<void> ProfileSettingsPage::validateNpiOnLoad(std::string saved) {
    auto alive = lifetime_.token();
    std::optional<NPIValidationResult> result;
    try {
        auto service = std::make_shared<NPIValidationService>(platform::read(container_, vexoInstanceProvider(std::nullopt)));
        auto validating = service->validateNPI(saved);
        result = co_await std::move(validating);
    } catch (...) {
        co_return;
    }
    if (alive) handleNpiValidationChanged(result);
}

void ProfileSettingsPage::handleNpiValidationChanged(const std::optional<NPIValidationResult>& result) {
    npiResult_ = result;
    refreshBar();
    refreshSection(degreesSlot_, &ProfileSettingsPage::buildDegreesSection);
    if (auto* career = dynamic_cast<CareerTabContent*>(built_.at(4))) career->setNpiValidationResult(result);
    if (!result || !result->isValid) {
        npiSuggestions_.reset();
        refreshSection(autoFillSlot_, &ProfileSettingsPage::buildAutoFillSection);
        return;
    }
    auto alive = lifetime_.token();
    auto service = std::make_shared<NPIAutoPopulationService>(platform::read(container_, vexoInstanceProvider(std::nullopt)));
    auto generating = service->generateSuggestions(trimmedText(npi->get_text()));
    generating.onResult([this, alive, service](const NPIFieldSuggestions* s, std::exception_ptr) {
        if (!alive || !s) return;
        npiSuggestions_ = *s;
        refreshSection(autoFillSlot_, &ProfileSettingsPage::buildAutoFillSection);
    });
}

// --- Location tab ----------------------------------------------------------

void ProfileSettingsPage::showHomeAddressSheet(std::optional<UserLocationModel> home) {
    platform::ProviderContainer* c = &container_;
    auto alive = lifetime_.token();
    auto sheet = platform::showBottomSheet<UserLocationModel>(
        *this,
        [c, home](std::shared_ptr<platform::DialogHandle<UserLocationModel>> handle) -> Gtk::Widget* {
            HomeAddressFormWidget::Params params;
            params.initialLocation = home;
            params.showHeader = true;
            params.lookups.autocomplete = [c](std::string input) {
                return platform::notifier(*c, locationControllerProvider)->getPlacesAutocomplete(std::move(input));
            };
            params.lookups.details = [c](std::string placeId) {
                return platform::notifier(*c, locationControllerProvider)->getPlaceDetails(std::move(placeId));
            };
            params.onSave = [handle](UserLocationModel location) { handle->close(std::move(location)); };
            params.onCancel = [handle] { handle->dismiss(); };
            return Gtk::make_managed<HomeAddressFormWidget>(std::move(params));
        },
        // The form's own header names the sheet.
        platform::DialogOptions{});
    sheet.onResult([this, alive](const std::optional<UserLocationModel>* location, std::exception_ptr) {
        if (alive && location && *location) saveHomeAddress(**location).ignore();
    });
}

platform::Future<void> ProfileSettingsPage::saveHomeAddress(UserLocationModel location) {
    auto alive = lifetime_.token();
    constexpr const char* kFailed = "Couldn't save your home address. Please try again.";
    bool failed = false;
    try {
        auto controller = platform::notifier(container_, locationControllerProvider);
        if (location.id) {
            auto updating = controller->updateLocation(*location.id, location);
            co_await std::move(updating);
        } else {
            auto creating = controller->createLocation(location);
            co_await std::move(creating);
        }
        if (!alive) co_return;
        auto now = platform::read(container_, locationControllerProvider);
        const LocationState* s = now.valueOrNull();
        failed = s && s->updateStatus == StateStatus::error;
    } catch (...) {
        failed = true;
    }
    if (!alive) co_return;
    WidgetSnackBarContext snack(*this);
    if (failed) {
        SnackBarMessenger::showError(snack, kFailed);
        co_return;
    }
    state_.locationsChanged = true;
    refreshBar();
    SnackBarMessenger::showSuccess(snack, "Home address saved");
}

Gtk::Widget* ProfileSettingsPage::buildLocationTab() {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    col->pack_start(*sectionHeader("location_on", "Primary Visibility Location"), Gtk::PACK_SHRINK);
    auto* lead = Gtk::make_managed<Gtk::Label>("This is where you appear on the map for colleagues");
    lead->set_xalign(0);
    lead->set_line_wrap(true);
    col->pack_start(*lead, Gtk::PACK_SHRINK);
    locationSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    locationSlot_->set_margin_top(8);
    col->pack_start(*locationSlot_, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    auto redraw = [this, alive] {
        if (!alive) return;
        platform::EventLoop::current().post([this, alive] {
            if (alive) refreshSection(locationSlot_, &ProfileSettingsPage::buildLocationOptions);
        });
    };
    platform::ProviderBinding::watch(*locationSlot_, container_, locationControllerProvider,
                                     [this, redraw](const platform::AsyncValue<LocationState>& v) {
                                         locations_ = v;
                                         redraw();
                                     });
    platform::ProviderBinding::watch(
        *locationSlot_, container_, userPracticeMembershipsProvider,
        [this, redraw](const platform::AsyncValue<std::vector<OrganizationMembershipModel>>& v) {
            practices_ = v;
            redraw();
        });
    platform::ProviderBinding::watch(
        *locationSlot_, container_, facultyMembershipsProvider,
        [this, redraw](const platform::AsyncValue<std::vector<OrganizationMembershipModel>>& v) {
            faculty_ = v;
            redraw();
        });
    return tabScroller(col, "profile-settings-location-scroll");
}

namespace {

Gtk::Widget* locationOption(const std::string& icon, bool selected, const std::string& title,
                            const std::string& subtitle, std::optional<std::string> badge, std::function<void()> onTap,
                            Gtk::Widget* trailing = nullptr) {
    ensureProfileSectionStyles();
    auto* card = Gtk::make_managed<Gtk::Button>();
    card->set_name("profile-settings-location-option");
    card->get_style_context()->add_class(selected ? "location-option-selected" : "location-option");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->pack_start(*Gtk::make_managed<MIcon>(selected ? "radio_button_checked" : "radio_button_unchecked", 20),
                    Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::make_managed<MIcon>(icon, 20), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* t = Gtk::make_managed<Gtk::Label>();
    t->set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
    t->set_xalign(0);
    t->set_ellipsize(Pango::ELLIPSIZE_END);
    line->pack_start(*t, Gtk::PACK_SHRINK);
    if (badge) {
        auto* b = Gtk::make_managed<Gtk::Label>(*badge);
        b->get_style_context()->add_class("location-option-badge");
        line->pack_start(*b, Gtk::PACK_SHRINK);
    }
    texts->pack_start(*line, Gtk::PACK_SHRINK);
    auto* s = Gtk::make_managed<Gtk::Label>(subtitle);
    s->set_xalign(0);
    s->set_line_wrap(true);
    s->set_lines(2);
    s->set_ellipsize(Pango::ELLIPSIZE_END);
    texts->pack_start(*s, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    card->add(*row);
    a11y::setName(*card, title + ", " + subtitle + (badge ? ", " + *badge : "") + (selected ? ", selected" : ""));
    if (onTap) card->signal_clicked().connect(onTap);
    if (!trailing) return card;
    // Over the card, not inside it: a button's own window would take its clicks.
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->add(*card);
    trailing->set_halign(Gtk::ALIGN_END);
    trailing->set_valign(Gtk::ALIGN_CENTER);
    trailing->set_margin_end(12);
    overlay->add_overlay(*trailing);
    row->set_margin_end(72);
    return overlay;
}

Gtk::Widget* optionSkeleton() {
    ensureProfileSectionStyles();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    box->get_style_context()->add_class("location-option-skeleton");
    box->set_size_request(-1, 56);
    a11y::setName(*box, "Loading location");
    return box;
}

Gtk::Widget* optionError() {
    ensureProfileSectionStyles();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    box->get_style_context()->add_class("location-option-error");
    box->pack_start(*Gtk::make_managed<MIcon>("error", 20), Gtk::PACK_SHRINK);
    box->pack_start(*Gtk::make_managed<Gtk::Label>("Unable to load location"), Gtk::PACK_SHRINK);
    return box;
}

}  // namespace

Gtk::Widget* ProfileSettingsPage::buildLocationOptions() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    const LocationState* ls = locations_.valueOrNull();
    const std::optional<UserLocationModel> primary = ls ? ls->primaryLocation : std::nullopt;
    if (ls) {
        const UserLocationModel* home = nullptr;
        for (const auto& l : ls->userLocations)
            if (l.locationType == LocationType::home) {
                home = &l;
                break;
            }
        std::optional<std::string> homeId = home ? home->id : std::nullopt;
        Gtk::Widget* trailing = nullptr;
        auto alive = lifetime_.token();
        if (!home) {
            trailing = Gtk::make_managed<MButton>(MButton::Params{
                .label = "Add",
                .onPressed = [this, alive] {
                    if (alive) showHomeAddressSheet(std::nullopt);
                },
                .variant = MButtonVariant::tertiary,
                .key = "profile_settings_add_home"});
        } else {
            const UserLocationModel saved = *home;
            trailing = Gtk::make_managed<MIconButton>(MIconButton::Params{
                .icon = "edit", .tooltip = "Edit home address", .onPressed = [this, alive, saved] {
                    if (alive) showHomeAddressSheet(saved);
                }});
        }
        box->pack_start(*locationOption("home", primary && primary->locationType == LocationType::home, "Home Address",
                                        home ? home->formattedAddress() : "No home address set", std::nullopt,
                                        home ? std::function<void()>([this, homeId] { selectPrimaryLocation(homeId).ignore(); })
                                             : std::function<void()>(),
                                        trailing),
                        Gtk::PACK_SHRINK);
    } else if (locations_.hasError()) {
        box->pack_start(*optionError(), Gtk::PACK_SHRINK);
    } else {
        box->pack_start(*optionSkeleton(), Gtk::PACK_SHRINK);
    }

    std::vector<std::pair<OrganizationMembershipModel, bool>> work;  // membership, is faculty
    bool hasWork = false;
    if (practices_.isLoading() && !practices_.hasValue()) {
        box->pack_start(*optionSkeleton(), Gtk::PACK_SHRINK);
    } else if (const auto* list = practices_.valueOrNull()) {
        for (const auto& m : *list)
            if (m.isCurrentAndActive()) work.emplace_back(m, false);
    }
    if (!work.empty()) hasWork = true;
    if (const auto* list = faculty_.valueOrNull())
        for (const auto& m : *list) {
            work.emplace_back(m, true);
            hasWork = true;
        }
    for (const auto& [membership, faculty] : work) {
        auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        holder->pack_start(*optionSkeleton(), Gtk::PACK_SHRINK);
        box->pack_start(*holder, Gtk::PACK_SHRINK);
        auto alive = lifetime_.token();
        const bool isFaculty = faculty;
        platform::ProviderBinding::watch(
            *holder, container_, organizationDetailProvider(membership.organizationId),
            [this, alive, holder, isFaculty, primary](const platform::AsyncValue<std::optional<OrganizationModel>>& v) {
                if (!alive) return;
                for (Gtk::Widget* c : holder->get_children()) holder->remove(*c);
                if (v.isLoading() && !v.hasValue()) {
                    holder->pack_start(*optionSkeleton(), Gtk::PACK_SHRINK);
                } else if (const auto* org = v.valueOrNull(); org && *org) {
                    const OrganizationModel o = **org;
                    holder->pack_start(
                        *locationOption(isFaculty ? "school" : "business", organizationIsPrimary(o, primary), o.name,
                                        o.formattedAddress.value_or(o.fullAddress()),
                                        std::string(isFaculty ? "Current Faculty" : "Current Practice"),
                                        [this, o] { selectOrganizationAsPrimary(o).ignore(); }),
                        Gtk::PACK_SHRINK);
                }
                holder->show_all();
            });
    }
    if (!hasWork) {
        auto* tip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        tip->set_margin_top(16);
        tip->set_name("profile-settings-location-tip");
        auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        head->pack_start(*Gtk::make_managed<MIcon>("lightbulb", 20), Gtk::PACK_SHRINK);
        auto* t = Gtk::make_managed<Gtk::Label>();
        t->set_markup("<b>Want more location options?</b>");
        head->pack_start(*t, Gtk::PACK_SHRINK);
        tip->pack_start(*head, Gtk::PACK_SHRINK);
        auto* body = Gtk::make_managed<Gtk::Label>(
            "Add a current practice or academic affiliation in the Career tab to use your work address.");
        body->set_xalign(0);
        body->set_line_wrap(true);
        tip->pack_start(*body, Gtk::PACK_SHRINK);
        auto* go = Gtk::make_managed<MButton>(MButton::Params{.label = "Go to Career",
                                                              .onPressed = [this] { selectTab(4); },
                                                              .variant = MButtonVariant::tertiary,
                                                              .icon = std::string("arrow_forward")});
        go->set_halign(Gtk::ALIGN_START);
        tip->pack_start(*go, Gtk::PACK_SHRINK);
        box->pack_start(*tip, Gtk::PACK_SHRINK);
    }
    return box;
}

platform::Future<void> ProfileSettingsPage::selectOrganizationAsPrimary(OrganizationModel organization) {
    auto alive = lifetime_.token();
    auto controller = platform::notifier(container_, locationControllerProvider);
    const LocationState* ls = locations_.valueOrNull();
    std::optional<std::string> existing;
    if (ls)
        for (const auto& l : ls->userLocations) {
            if (l.locationType != LocationType::practice) continue;
            if (sameIgnoringCase(l.practiceName, organization.name) ||
                (organization.googlePlaceId && l.googlePlaceId == organization.googlePlaceId)) {
                existing = l.id;
                if (!existing) existing = std::string();
                break;
            }
        }
    bool failed = false;
    bool created = false;
    try {
        if (existing && !existing->empty()) {
            auto setting = controller->setPrimaryLocation(*existing);
            co_await std::move(setting);
        } else {
            created = true;
            auto creating = controller->createLocation(locationFromOrganization(organization));
            co_await std::move(creating);
        }
    } catch (...) {
        failed = true;
    }
    if (!alive) co_return;
    WidgetSnackBarContext snack(*this);
    if (failed) {
        SnackBarMessenger::showError(snack, "Couldn't set your primary location. Please try again.");
        co_return;
    }
    if (created) {
        auto now = platform::read(container_, locationControllerProvider);
        if (const LocationState* s = now.valueOrNull(); s && s->updateStatus == StateStatus::error) {
            SnackBarMessenger::showError(snack, "Couldn't set " + organization.name +
                                                    " as your primary location. Please try again.");
            co_return;
        }
    }
    state_.locationsChanged = true;
    refreshBar();
    SnackBarMessenger::showSuccess(snack, "Primary location set to " + organization.name);
}

platform::Future<void> ProfileSettingsPage::selectPrimaryLocation(std::optional<std::string> locationId) {
    if (!locationId) co_return;
    auto alive = lifetime_.token();
    std::exception_ptr error;
    try {
        auto setting = platform::notifier(container_, locationControllerProvider)->setPrimaryLocation(*locationId);
        co_await std::move(setting);
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive) co_return;
    if (error) {
        snackError(error, "ProfileSettings.setPrimaryLocation", "Couldn't update your primary location. Please try again.");
        co_return;
    }
    state_.locationsChanged = true;
    refreshBar();
}

platform::Future<void> ProfileSettingsPage::showLocationImportDialog() {
    auto alive = lifetime_.token();
    WidgetSnackBarContext snack(*this);
    if (!npiSuggestions_) {
        SnackBarMessenger::showInfo(snack, "Please wait for NPI verification to complete", std::chrono::seconds(2));
        co_return;
    }
    std::vector<UserLocationModel> practices;
    if (const SuggestionValue* v = npiSuggestions_->find("allLocations"))
        if (const auto* list = std::get_if<std::vector<UserLocationModel>>(v))
            for (const auto& l : *list)
                if (l.locationType == LocationType::practice) practices.push_back(l);
    if (practices.empty()) {
        SnackBarMessenger::showInfo(snack, "No practice locations found in NPI registry", std::chrono::seconds(3));
        co_return;
    }
    std::optional<std::vector<NPIPracticeLocation>> registry;
    if (npiResult_ && npiResult_->providerInfo) {
        registry.emplace();
        for (const auto& a : npiResult_->providerInfo->practiceLocations)
            if (a.addressPurpose && Glib::ustring(*a.addressPurpose).lowercase() == "location") registry->push_back(a);
    }
    std::optional<NPILocationSelectionResult> chosen;
    try {
        auto api = platform::read(container_, vexoInstanceProvider(std::nullopt));
        auto enhancement = std::make_shared<NPILocationEnhancementService>(api);
        auto enhancing = enhancement->enhanceUserLocations(practices, registry);
        std::vector<UserLocationModel> enhanced = co_await std::move(enhancing);
        if (!alive) co_return;
        npiSuggestions_->set("allLocations", enhanced);
        auto links = std::make_shared<NPILinkStatusService>(api);
        auto checking = links->checkLinkedStatus(enhanced);
        std::vector<EnrichedNPILocation> enriched = co_await std::move(checking);
        if (!alive) co_return;
        auto dialog = NPILocationSelectionDialog::show(
            *this, {.locations = enriched,
                    .providerName = std::string(firstName->get_text()) + " " + std::string(lastName->get_text())});
        chosen = co_await std::move(dialog);
    } catch (...) {
        if (alive) snackError(std::current_exception(), "ProfileSettings.loadNpiLocations",
                              "Couldn't load NPI locations. Please try again.");
        co_return;
    }
    if (!alive || !chosen || chosen->roleAssignments.empty()) co_return;
    const auto selections = chosen->roleAssignments;
    // The progress notice replaces whatever is showing, so the result that
    // replaces it is not queued behind an older notice.
    hideCurrentSnack();
    SnackBarMessenger::showInfo(WidgetSnackBarContext(*this),
                                "Importing " + std::to_string(selections.size()) + " practice(s)...",
                                std::chrono::seconds(30));
    try {
        auto importing = platform::notifier(container_, nPIPracticeImportControllerProvider)
                             ->importPracticesFromNPIWithRoles(selections);
        NPIPracticeImportResult result = co_await std::move(importing);
        if (!alive) co_return;
        state_.locationsChanged = true;
        refreshBar();
        auto reloading = platform::notifier(container_, locationControllerProvider)->refreshLocations();
        co_await std::move(reloading);
        if (!alive) co_return;
        hideCurrentSnack();
        WidgetSnackBarContext done(*this);
        if (result.hasErrors())
            SnackBarMessenger::showWarning(done, npiImportResultText(result), std::chrono::seconds(5));
        else
            SnackBarMessenger::showSuccess(done, npiImportResultText(result), std::chrono::seconds(5));
    } catch (...) {
        if (alive) hideCurrentSnack();
        if (alive) snackError(std::current_exception(), "ProfileSettings.importPractices",
                              "Couldn't import your practices. Please try again.");
    }
}

// --- Education tab ---------------------------------------------------------

Gtk::Widget* ProfileSettingsPage::buildEducationTab() {
    const UserModel& m = *member_;
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    col->pack_start(*sectionHeader("school", "Education & Training"), Gtk::PACK_SHRINK);
    auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    frame->get_style_context()->add_class("profile-settings-education");
    auto* schoolHead = Gtk::make_managed<Gtk::Label>();
    schoolHead->set_markup("<b>Dental School</b>");
    schoolHead->set_xalign(0);
    frame->pack_start(*schoolHead, Gtk::PACK_SHRINK);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    DentalSchoolSelectorCompact::Params sp;
    sp.label = "Dental School";
    sp.hintText = "Select your dental school";
    sp.initialSchool = state_.pickedDentalSchool;
    sp.initialSchoolId = m.dentalSchoolId;
    sp.initialSchoolName = m.dentalSchool;
    sp.onSchoolSelected = [this](const DentalSchoolModel& school) {
        state_.pickDentalSchool(school);
        refreshBar();
    };
    auto* school = Gtk::make_managed<DentalSchoolSelectorCompact>(container_, std::move(sp));
    row->pack_start(*school, Gtk::PACK_EXPAND_WIDGET);
    std::optional<int> year;
    if (state_.pickedGraduationYear) year = static_cast<int>(*state_.pickedGraduationYear);
    else if (m.graduationYear) year = static_cast<int>(*m.graduationYear);
    auto* gradYear = Gtk::make_managed<GraduationYearPickerCompact>(
        year,
        [this](int y) {
            state_.pickGraduationYear(y);
            refreshBar();
        },
        state_.graduationYearLabel(), true);
    gradYear->set_size_request(120, -1);
    row->pack_start(*gradYear, Gtk::PACK_SHRINK);
    frame->pack_start(*row, Gtk::PACK_SHRINK);
    frame->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK, 16);
    residencyExtrasSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    frame->pack_start(*residencyExtrasSlot_, Gtk::PACK_SHRINK);
    refreshSection(residencyExtrasSlot_, &ProfileSettingsPage::buildResidencyExtras);
    col->pack_start(*frame, Gtk::PACK_SHRINK);
    degreesSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    degreesSlot_->set_name("profile-settings-degrees-slot");
    col->pack_start(*degreesSlot_, Gtk::PACK_SHRINK, 32);
    refreshSection(degreesSlot_, &ProfileSettingsPage::buildDegreesSection);
    return tabScroller(col, "profile-settings-education-scroll");
}

Gtk::Widget* ProfileSettingsPage::buildDegreesSection() {
    std::optional<std::string> credential;
    if (npiResult_ && npiResult_->providerInfo) credential = npiResult_->providerInfo->credential;
    return Gtk::make_managed<CredentialsSection>(container_, CredentialsSection::degrees(credential));
}

Gtk::Widget* ProfileSettingsPage::buildResidencyExtras() {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* head = Gtk::make_managed<Gtk::Label>();
    head->set_markup("<b>Residency</b>");
    head->set_xalign(0);
    box->pack_start(*head, Gtk::PACK_SHRINK);
    auto yearOf = [](const std::optional<std::int64_t>& y) {
        return y ? std::optional<int>(static_cast<int>(*y)) : std::nullopt;
    };
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->pack_start(*Gtk::make_managed<ResidencyProgramSelectorCompact>(
                        state_.residencyProgram,
                        [this](ResidencyProgram p) {
                            state_.setResidency(p);
                            changed();
                        },
                        "Residency Program", std::string("Select your residency program")),
                    Gtk::PACK_EXPAND_WIDGET);
    auto* year = Gtk::make_managed<GraduationYearPickerCompact>(
        yearOf(state_.residencyGraduationYear),
        [this](int y) {
            state_.setResidencyYear(y);
            changed();
        },
        "Year", true);
    year->set_size_request(120, -1);
    row->pack_start(*year, Gtk::PACK_SHRINK);
    box->pack_start(*row, Gtk::PACK_SHRINK);

    const UserModel& m = *member_;
    const bool savedExtra = m.additionalResidencyProgram && !m.additionalResidencyProgram->empty();
    const bool expanded = state_.additionalResidencyProgram.has_value() || savedExtra;
    if (expanded || state_.residencyProgram) {
        box->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK, 16);
        auto* expander = Gtk::make_managed<Gtk::Expander>();
        expander->set_name("profile-settings-additional-residency");
        auto* title = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        title->pack_start(*Gtk::make_managed<MIcon>("add", 16), Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_markup("<b>Additional Residency</b>");
        title->pack_start(*label, Gtk::PACK_SHRINK);
        expander->set_label_widget(*title);
        expander->set_expanded(expanded);
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        body->set_margin_top(8);
        body->pack_start(*Gtk::make_managed<ResidencyProgramSelectorCompact>(
                             state_.additionalResidencyProgram,
                             [this](ResidencyProgram p) {
                                 state_.setAdditionalResidency(p);
                                 changed();
                             },
                             "Additional Residency", std::string("Select additional residency program (optional)")),
                         Gtk::PACK_EXPAND_WIDGET);
        auto* extraYear = Gtk::make_managed<GraduationYearPickerCompact>(
            yearOf(state_.additionalResidencyGraduationYear),
            [this](int y) {
                state_.setAdditionalResidencyYear(y);
                changed();
            },
            "Year", true);
        extraYear->set_size_request(120, -1);
        body->pack_start(*extraYear, Gtk::PACK_SHRINK);
        expander->add(*body);
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
        line->pack_start(*expander, Gtk::PACK_EXPAND_WIDGET);
        if (state_.additionalResidencyProgram) {
            auto* remove = Gtk::make_managed<MIconButton>(MIconButton::Params{
                .icon = "delete", .tooltip = "Remove additional residency", .onPressed = [this] {
                    state_.removeAdditionalResidency();
                    changed();
                }});
            a11y::setName(*remove, "Remove additional residency");
            line->pack_end(*remove, Gtk::PACK_SHRINK);
        }
        box->pack_start(*line, Gtk::PACK_SHRINK);
    }

    if (state_.residencyProgram && state_.additionalResidencyProgram) {
        auto* caption = Gtk::make_managed<Gtk::Label>("Count \"years since residency\" from");
        caption->set_xalign(0);
        caption->set_margin_top(12);
        box->pack_start(*caption, Gtk::PACK_SHRINK);
        auto* basis = Gtk::make_managed<Gtk::ComboBoxText>();
        basis->set_name("profile_settings_residency_years_basis");
        auto entry = [](ResidencyProgram p, const std::optional<std::int64_t>& y) {
            std::string s(p.label());
            if (y) s += " (" + std::to_string(*y) + ")";
            return s;
        };
        basis->append("latest", "Whichever residency I finished last");
        basis->append("primary", entry(*state_.residencyProgram, state_.residencyGraduationYear));
        basis->append("additional", entry(*state_.additionalResidencyProgram, state_.additionalResidencyGraduationYear));
        basis->set_active_id(state_.residencyYearsBasis.value_or("latest"));
        a11y::setName(*basis, caption->get_text());
        basis->signal_changed().connect([this, basis] {
            const std::string id = basis->get_active_id();
            state_.setResidencyYearsBasis(id == "latest" ? std::nullopt : std::optional<std::string>(id));
            refreshBar();
        });
        box->pack_start(*basis, Gtk::PACK_SHRINK);
    }
    return box;
}

// --- Account settings ------------------------------------------------------

Gtk::Widget* ProfileSettingsPage::buildAccountTab() {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* account = Gtk::make_managed<MGroupedSection>(std::string("Account"),
                                                       std::vector<Gtk::Widget*>{privacySecuritySettingsRow(), changePasswordRow()});
    account->set_name("settings-section-privacy");
    col->pack_start(*account, Gtk::PACK_SHRINK);
    // Invitations and the rest of the notification settings come with
    // their own features; only the inbox row is here.
    auto* inbox = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
        .icon = "inbox", .label = "Notification inbox", .onTap = [this] {
            if (auto* r = platform::routerOf(*this)) r->push("/notifications").ignore();
        },
        .showChevron = true});
    inbox->set_name("settings-notification-inbox");
    auto* notifications = Gtk::make_managed<MGroupedSection>(std::string("Notifications"),
                                                             std::vector<Gtk::Widget*>{inbox});
    col->pack_start(*notifications, Gtk::PACK_SHRINK, 24);
    auto* themeSlot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* prefs = Gtk::make_managed<MGroupedSection>(std::string("Preferences"), std::vector<Gtk::Widget*>{themeSlot});
    prefs->set_name("settings-section-preferences");
    col->pack_start(*prefs, Gtk::PACK_SHRINK);
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(*themeSlot, container_, themeProvider, [this, alive, themeSlot](ThemeMode mode) {
        if (!alive) return;
        for (Gtk::Widget* c : themeSlot->get_children()) themeSlot->remove(*c);
        auto* row = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
            .icon = themeIcon(mode), .label = "Appearance", .value = std::string(themeLabel(mode)),
            .onTap = [this] {
                uiEvent("ThemeSettingsPressed");
                showThemeDialog();
            },
            .tone = MIconTileTone::accent, .showChevron = true});
        row->set_name("settings-theme-row");
        themeSlot->pack_start(*row, Gtk::PACK_SHRINK);
        themeSlot->show_all();
    });
    return col;
}

void ProfileSettingsPage::showThemeDialog() {
    auto theme = platform::notifier(container_, themeProvider);
    platform::showDialog<bool>(
        *this,
        [theme](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            box->set_name("theme-dialog");
            struct Choice {
                ThemeMode mode;
                const char* subtitle;
                const char* event;
            };
            for (Choice c : {Choice{ThemeMode::system, "Follow device settings", "SystemThemeSelected"},
                             Choice{ThemeMode::light, "Light theme", "LightThemeSelected"},
                             Choice{ThemeMode::dark, "Dark theme", "DarkThemeSelected"}}) {
                std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
                auto* row = Gtk::make_managed<MGroupedRow>(MGroupedRow::Params{
                    .icon = themeIcon(c.mode), .label = themeLabel(c.mode), .subtitle = std::string(c.subtitle),
                    .onTap = [theme, c, weak] {
                        uiEvent(c.event);
                        theme->setThemeWithCallback(c.mode, [weak] {
                            if (auto h = weak.lock()) h->close(true);
                        });
                    }});
                row->set_name(std::string("theme-option-") + themeLabel(c.mode));
                box->pack_start(*row, Gtk::PACK_SHRINK);
            }
            return box;
        },
        platform::DialogOptions{.title = "Choose Theme"})
        .ignore();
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
    uiEvent("UpdateProfileButtonPressed");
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

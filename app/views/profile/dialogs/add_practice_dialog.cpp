#include "app/views/profile/dialogs/add_practice_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <array>
#include <stdexcept>

#include "app/providers/organization/membership_controller.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/practice/practice_service.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/views/profile/dialogs/membership_dialog_parts.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/widgets/practice/location_scope_selector.h"
#include "app/widgets/practice/practice_search_widget.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/pickers.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kDialogWidth = 500;
// What the details column may take of the dialog's 600 before it scrolls.
constexpr int kColumnMaxHeight = 500;
constexpr int kSearchHeight = 460;

void clearBox(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
}

platform::CivilDate addPracticeToday() { return platform::CivilDate::fromDateTime(platform::Clock::system().now()); }

bool chainWide(const std::optional<MembershipScope>& scope) {
    return scope == MembershipScope::allLocations || scope == MembershipScope::selectedLocations;
}

Json orNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json orNull(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

Json practiceData(const PracticeModel& p) {
    return Json{{"name", p.practiceName},
                                  {"address", orNull(p.addressLine1)},
                                  {"city", orNull(p.city)},
                                  {"state", orNull(p.state)},
                                  {"postal_code", orNull(p.postalCode)},
                                  {"country", orNull(p.country)},
                                  {"google_place_id", orNull(p.googlePlaceId)},
                                  {"latitude", orNull(p.latitude)},
                                  {"longitude", orNull(p.longitude)}};
}

platform::DateTime startOfDay(const platform::CivilDate& day) {
    return platform::DateTime::local(day.year(), day.month(), day.day());
}

std::string joinPresent(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    std::string out;
    for (const auto* part : {&a, &b})
        if (*part && !(*part)->empty()) out += (out.empty() ? "" : ", ") + **part;
    return out;
}

}  // namespace

AddPracticeStep addPracticeStartStep(const AddPracticeArgs& args) {
    if (args.organizationId) return AddPracticeStep::details;
    if (args.showNpiImportOption && args.onImportFromNpi) return AddPracticeStep::methodSelection;
    return AddPracticeStep::search;
}

std::string addPracticeTitle(bool addingToExisting, AddPracticeStep step) {
    if (addingToExisting) return "Add Position";
    switch (step) {
        case AddPracticeStep::methodSelection: return "Add Practice";
        case AddPracticeStep::search: return "Search Practice";
        case AddPracticeStep::details: break;
    }
    return "Position Details";
}

bool addPracticeCanGoBack(bool addingToExisting, bool npiImportOffered, AddPracticeStep step) {
    if (addingToExisting) return false;
    switch (step) {
        case AddPracticeStep::methodSelection: return false;
        case AddPracticeStep::search: return npiImportOffered;
        case AddPracticeStep::details: break;
    }
    return true;
}

std::optional<std::string> addPracticeCheck(bool isCurrent, const std::optional<platform::CivilDate>& start,
                                            const std::optional<platform::CivilDate>& end,
                                            const std::optional<MembershipScope>& scope,
                                            const std::vector<std::string>& chosen) {
    if (!isCurrent && !start) return "Please select a start date";
    if (!isCurrent && !end) return "Please select an end date";
    if (!isCurrent && *end < *start) return "End date must be after start date";
    if (scope == MembershipScope::selectedLocations && chosen.empty())
        return "Select at least one location, or choose \"This location\".";
    return std::nullopt;
}

PracticeRelationType addPracticeRelationType(bool isCurrent, OrganizationRoleType role) {
    if (!isCurrent) return PracticeRelationType::pastEmployee;
    switch (role) {
        case OrganizationRoleType::owner: return PracticeRelationType::owner;
        case OrganizationRoleType::partner: return PracticeRelationType::partner;
        case OrganizationRoleType::associate: return PracticeRelationType::associate;
        default: break;
    }
    return PracticeRelationType::employee;
}

std::string addPracticeTarget(bool partOfChain, const std::optional<MembershipScope>& scope,
                              const std::optional<std::string>& chainId, const std::string& own) {
    if (partOfChain && chainWide(scope) && chainId) return *chainId;
    return own;
}

std::string monthYearText(const platform::CivilDate& day) {
    static const std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                        "July",    "August",   "September", "October", "November", "December"};
    return std::string(kMonths.at(static_cast<std::size_t>(day.month() - 1))) + " " + std::to_string(day.year());
}

AddPracticeDialog::AddPracticeDialog(platform::ProviderContainer& container, Gtk::Widget& opener, AddPracticeArgs args,
                                     std::function<void(bool)> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      opener_(opener),
      args_(std::move(args)),
      close_(std::move(close)),
      // Noted before anything is awaited: a save may end after the dialog has gone.
      messenger_(std::make_shared<NotedSnackBar>(opener)),
      step_(addPracticeStartStep(args_)) {
    set_name("add-practice-dialog");
    set_size_request(kDialogWidth - 40, -1);
    set_border_width(16);
    ensureProfileSectionStyles();
    header_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    pack_start(*header_, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
    // Enter saves on the details step, as "Save" would.
    membershipDialogEnterRuns(*this, lifetime_.guard([this] {
        if (step_ == AddPracticeStep::details && !saving_) save().ignore();
    }));
    render();
    if (args_.organizationId) loadPreselectedOrganization().ignore();
}

AddPracticeDialog::~AddPracticeDialog() { lifetime_.end(); }

platform::Future<bool> AddPracticeDialog::open(Gtk::Widget& from, platform::ProviderContainer& container,
                                               AddPracticeArgs args) {
    platform::ProviderContainer* c = &container;
    Gtk::Widget* opener = &from;
    return showMembershipDialog(from, [c, opener, args](std::function<void(bool)> close) {
        return Gtk::make_managed<AddPracticeDialog>(*c, *opener, args, std::move(close));
    });
}

bool AddPracticeDialog::stillOpen() const {
    const Gtk::Widget* top = get_toplevel();
    return top && top->get_is_toplevel() && get_mapped();
}

std::string AddPracticeDialog::title() const { return addPracticeTitle(args_.organizationId.has_value(), step_); }

bool AddPracticeDialog::canGoBack() const {
    return addPracticeCanGoBack(args_.organizationId.has_value(), args_.showNpiImportOption, step_);
}

void AddPracticeDialog::goBack() {
    if (!canGoBack()) return;
    step_ = step_ == AddPracticeStep::details ? AddPracticeStep::search : AddPracticeStep::methodSelection;
    render();
}

void AddPracticeDialog::chooseSearch() {
    if (step_ != AddPracticeStep::methodSelection) return;
    step_ = AddPracticeStep::search;
    render();
}

void AddPracticeDialog::chooseNpiImport() {
    auto import = args_.onImportFromNpi;
    close_(false);
    if (import) import();
}

platform::Future<void> AddPracticeDialog::practicePicked(PracticeModel practice) {
    auto alive = lifetime_.token();
    practice_ = practice;
    scope_.reset();
    chosen_.reset();
    auto checking = checkMultiLocationAndFetchLocations(std::move(practice));
    co_await std::move(checking);
    if (!alive) co_return;
    step_ = AddPracticeStep::details;
    render();
}

platform::Future<void> AddPracticeDialog::checkMultiLocationAndFetchLocations(PracticeModel practice) {
    if (!practice.supportsMultiLocationMembership()) {
        partOfChain_ = false;
        chainId_.reset();
        co_return;
    }
    auto alive = lifetime_.token();
    loadingLocations_ = true;
    const std::string chain = practice.parentOrganizationId.value_or(practice.id);
    chainId_ = chain;
    platform::ProviderContainer& container = container_;
    std::optional<std::vector<PracticeModel>> read;
    try {
        auto hold = platform::listen(container, practiceChainLocationsProvider(chain), [](const auto*, const auto&) {});
        auto reading = platform::readFuture(container, practiceChainLocationsProvider(chain));
        read = co_await std::move(reading);
        hold.close();
    } catch (...) {
        read.reset();
    }
    if (!alive) co_return;
    partOfChain_ = read.has_value();
    chainLocations_ = read.value_or(std::vector<PracticeModel>{});
    loadingLocations_ = false;
}

platform::Future<void> AddPracticeDialog::loadPreselectedOrganization() {
    auto alive = lifetime_.token();
    loadingOrganization_ = true;
    refreshCard();
    platform::ProviderContainer& container = container_;
    const std::string id = *args_.organizationId;
    std::optional<OrganizationModel> organization;
    try {
        auto hold = platform::listen(container, organizationDetailProvider(id), [](const auto*, const auto&) {});
        auto reading = platform::readFuture(container, organizationDetailProvider(id));
        organization = co_await std::move(reading);
        hold.close();
    } catch (...) {
        organization.reset();
    }
    if (!alive) co_return;
    loadingOrganization_ = false;
    if (!organization) {
        error_ = "Failed to load organization";
        render();
        co_return;
    }
    organization_ = organization;
    render();
    auto checking = checkMultiLocationFromOrg(*organization);
    co_await std::move(checking);
    if (alive) refreshLocations();
}

platform::Future<void> AddPracticeDialog::checkMultiLocationFromOrg(OrganizationModel organization) {
    auto alive = lifetime_.token();
    loadingLocations_ = true;
    refreshLocations();
    const std::string chain = organization.parentOrganizationId.value_or(organization.id);
    chainId_ = chain;
    platform::ProviderContainer& container = container_;
    std::optional<std::vector<PracticeModel>> read;
    try {
        auto hold = platform::listen(container, practiceChainLocationsProvider(chain), [](const auto*, const auto&) {});
        auto reading = platform::readFuture(container, practiceChainLocationsProvider(chain));
        read = co_await std::move(reading);
        hold.close();
    } catch (...) {
        read.reset();
    }
    if (!alive) co_return;
    partOfChain_ = read && (!read->empty() || organization.parentOrganizationId || organization.childCount >= 1);
    chainLocations_ = read.value_or(std::vector<PracticeModel>{});
    loadingLocations_ = false;
}

void AddPracticeDialog::render() {
    renderHeader();
    clearBox(*body_);
    card_ = nullptr;
    roleBox_ = nullptr;
    currentBox_ = nullptr;
    startField_ = endField_ = nullptr;
    locations_ = nullptr;
    errorLabel_ = nullptr;
    buttonRow_ = nullptr;
    saveButton_ = nullptr;
    Gtk::Widget* content = nullptr;
    switch (step_) {
        case AddPracticeStep::methodSelection: content = buildMethodSelectionStep(); break;
        case AddPracticeStep::search: content = buildSearchStep(); break;
        case AddPracticeStep::details: content = buildDetailsStep(); break;
    }
    body_->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
    body_->show_all();
}

void AddPracticeDialog::renderHeader() {
    clearBox(*header_);
    auto alive = lifetime_.token();
    if (canGoBack()) {
        auto* back = Gtk::make_managed<MIconButton>(MIconButton::Params{
            .icon = "arrow_back", .tooltip = "Back", .onPressed = [this, alive] {
                if (alive) Glib::signal_idle().connect_once(lifetime_.guard([this] { goBack(); }));
            }});
        back->set_name("add_practice_back");
        a11y::setName(*back, "Back");
        header_->pack_start(*back, Gtk::PACK_SHRINK);
    }
    Gtk::Widget* row = membershipDialogHeader("add_business", title(), [this, alive] {
        if (alive) close_(false);
    });
    row->set_name("add-practice-header");
    header_->pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
    header_->show_all();
}

Gtk::Widget* AddPracticeDialog::buildMethodOption(const std::string& icon, const std::string& title,
                                                  const std::string& line, bool highlighted, const std::string& key,
                                                  std::function<void()> onPress) {
    auto* option = Gtk::make_managed<Gtk::Button>();
    option->set_name(key);
    option->set_relief(Gtk::RELIEF_NONE);
    profileAddClass(*option, highlighted ? "pf-summary" : "pf-tile");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* mark = Gtk::make_managed<MIcon>(icon, 24);
    profileAddClass(*mark, "pf-tile-icon");
    row->pack_start(*mark, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*profileLabel(title, highlighted ? "title-small primary" : "title-small"), Gtk::PACK_SHRINK);
    texts->pack_start(*profileLabel(line, "body-small muted"), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(*Gtk::make_managed<MIcon>("chevron_right", 20), Gtk::PACK_SHRINK);
    option->add(*row);
    a11y::setName(*option, title + ", " + line);
    option->signal_clicked().connect(lifetime_.guard([this, onPress] {
        Glib::signal_idle().connect_once(lifetime_.guard(onPress));
    }));
    return option;
}

Gtk::Widget* AddPracticeDialog::buildMethodSelectionStep() {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_name("add-practice-method");
    column->pack_start(*profileLabel("How would you like to add a practice?", "body-large"), Gtk::PACK_SHRINK);
    column->pack_start(*buildMethodOption("search", "Search for a practice", "Find by name or location", false,
                                          "add_practice_method_search", [this] { chooseSearch(); }),
                       Gtk::PACK_SHRINK);
    column->pack_start(*buildMethodOption("download", "Import from NPI Registry", "Auto-fill from your NPI data", true,
                                          "add_practice_method_npi", [this] { chooseNpiImport(); }),
                       Gtk::PACK_SHRINK);
    return column;
}

Gtk::Widget* AddPracticeDialog::buildSearchStep() {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_name("add-practice-search");
    column->pack_start(*profileLabel("Search for a practice or dental office", "body-medium"), Gtk::PACK_SHRINK);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_min_content_height(kSearchHeight);
    scroller->set_vexpand(true);
    auto* search = Gtk::make_managed<PracticeSearchWidget>(
        container_, PracticeSearchWidget::Params{.onPracticeSelected = [this](const PracticeModel& picked) {
            // The search's own row goes with the step: continue once its handler has returned.
            Glib::signal_idle().connect_once(
                lifetime_.guard([this, picked] { practicePicked(picked).ignore(); }));
        }});
    scroller->add(*search);
    column->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    Glib::signal_idle().connect_once(lifetime_.guard([search] {
        if (search->get_mapped()) search->field().grab_focus();
    }));
    return column;
}

Gtk::Widget* AddPracticeDialog::buildDetailsStep() {
    auto alive = lifetime_.token();
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(kColumnMaxHeight);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_name("add-practice-details");
    scroller->add(*column);

    card_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    card_->set_name("add-practice-card");
    profileAddClass(*card_, "pf-tile");
    column->pack_start(*card_, Gtk::PACK_SHRINK);
    refreshCard();

    column->pack_start(*profileLabel("Your role", "title-small"), Gtk::PACK_SHRINK);
    roleBox_ = Gtk::make_managed<Gtk::ComboBoxText>();
    roleBox_->set_name("add_practice_role");
    const std::vector<OrganizationRoleType> roles = OrganizationRoleType::practiceRoles();
    for (OrganizationRoleType r : roles) roleBox_->append(std::string(r.value()), std::string(r.label()));
    roleBox_->set_active_id(std::string(role_.value()));
    a11y::setName(*roleBox_, "Your role");
    roleBox_->signal_changed().connect([this, alive] {
        if (!alive) return;
        const std::string id = roleBox_->get_active_id();
        if (!id.empty()) role_ = OrganizationRoleType::fromValue(id);
    });
    column->pack_start(*roleBox_, Gtk::PACK_SHRINK);

    currentBox_ = Gtk::make_managed<Gtk::CheckButton>("I currently work here");
    currentBox_->set_name("add_practice_current");
    currentBox_->set_active(current_);
    currentBox_->signal_toggled().connect([this, alive] {
        if (alive && currentBox_->get_active() != current_) setCurrent(currentBox_->get_active());
    });
    column->pack_start(*currentBox_, Gtk::PACK_SHRINK);

    auto* dates = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    dates->set_homogeneous(true);
    startField_ = Gtk::make_managed<MembershipDateField>("Start date", [this, alive] {
        if (alive) selectDate(true).ignore();
    }, "add_practice_start");
    endField_ = Gtk::make_managed<MembershipDateField>("End date", [this, alive] {
        if (alive) selectDate(false).ignore();
    }, "add_practice_end");
    for (MembershipDateField* field : {startField_, endField_}) {
        field->setFormat(monthYearText);
        dates->pack_start(*field, Gtk::PACK_EXPAND_WIDGET);
    }
    endField_->setRequired(true);
    endField_->set_no_show_all(true);
    column->pack_start(*dates, Gtk::PACK_SHRINK);
    refreshDates();

    locations_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    locations_->set_name("add-practice-locations");
    column->pack_start(*locations_, Gtk::PACK_SHRINK);
    refreshLocations();

    errorLabel_ = profileLabel("", "body-medium error");
    errorLabel_->set_name("add_practice_error");
    errorLabel_->set_no_show_all(true);
    a11y::setRole(*errorLabel_, ATK_ROLE_ALERT);
    column->pack_start(*errorLabel_, Gtk::PACK_SHRINK);
    refreshError();

    buttonRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttonRow_->set_halign(Gtk::ALIGN_END);
    column->pack_start(*buttonRow_, Gtk::PACK_SHRINK);
    refreshButtons();
    return scroller;
}

void AddPracticeDialog::refreshCard() {
    if (!card_) return;
    clearBox(*card_);
    if (loadingOrganization_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        card_->pack_start(*spinner, Gtk::PACK_SHRINK);
        card_->show_all();
        return;
    }
    auto* avatar = Gtk::make_managed<MIcon>("business", 22);
    profileAddClass(*avatar, "pf-row-icon");
    card_->pack_start(*avatar, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    const std::string name = organization_ ? organization_->name : practice_ ? practice_->practiceName : "Unknown";
    Gtk::Label* shown = profileLabel(name.empty() ? "Unknown" : name, "title-small");
    shown->set_name("add-practice-card-name");
    texts->pack_start(*shown, Gtk::PACK_SHRINK);
    std::string place;
    if (practice_ && !organization_) {
        place = joinPresent(practice_->city, practice_->state);
    } else if (organization_ && organization_->city && !organization_->city->empty()) {
        place = *organization_->city + ", " + organization_->state.value_or("");
    }
    if (!place.empty()) texts->pack_start(*profileLabel(place, "body-small muted"), Gtk::PACK_SHRINK);
    card_->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    if (!args_.organizationId) {
        auto* change = Gtk::make_managed<MIconButton>(MIconButton::Params{
            .icon = "edit", .tooltip = "Change practice", .onPressed = lifetime_.guard([this] {
                Glib::signal_idle().connect_once(lifetime_.guard([this] { goBack(); }));
            })});
        change->set_name("add_practice_change");
        a11y::setName(*change, "Change practice");
        change->set_valign(Gtk::ALIGN_CENTER);
        card_->pack_end(*change, Gtk::PACK_SHRINK);
    }
    card_->show_all();
}

void AddPracticeDialog::refreshDates() {
    if (!startField_) return;
    startField_->setDate(start_);
    startField_->setRequired(!current_);
    endField_->setDate(end_);
    endField_->set_visible(!current_);
}

void AddPracticeDialog::refreshLocations() {
    if (!locations_) return;
    clearBox(*locations_);
    if (loadingLocations_) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->start();
        locations_->pack_start(*spinner, Gtk::PACK_SHRINK);
        locations_->show_all();
        return;
    }
    if (!partOfChain_ || (!practice_ && !organization_)) return;
    PracticeModel shown;
    if (practice_) {
        shown = *practice_;
    } else {
        shown.id = organization_->id;
        shown.practiceName = organization_->name;
        shown.country = std::string("USA");
        shown.numberOfLocations = static_cast<std::int64_t>(chainLocations_.size()) + 1;
    }
    auto alive = lifetime_.token();
    locations_->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    auto* selector = Gtk::make_managed<LocationScopeSelector>(LocationScopeSelector::Params{
        .practice = shown,
        .onScopeSelected =
            [this, alive](MembershipScope scope, std::optional<std::vector<std::string>> ids) {
                if (alive) setScope(scope, std::move(ids));
            },
        .chainLocations = chainLocations_,
        .initialScope = scope_.value_or(MembershipScope::singleLocation),
        .initialSelectedLocationIds = chosen_.value_or(std::vector<std::string>{}),
        .showActionButtons = false,
        .onCancel = {}});
    selector->set_name("add-practice-scope");
    locations_->pack_start(*selector, Gtk::PACK_SHRINK);
    locations_->show_all();
}

void AddPracticeDialog::refreshError() {
    if (!errorLabel_) return;
    errorLabel_->set_text(error_.value_or(""));
    errorLabel_->set_visible(error_.has_value());
}

void AddPracticeDialog::refreshButtons() {
    if (!buttonRow_) return;
    clearBox(*buttonRow_);
    auto alive = lifetime_.token();
    buttonRow_->pack_start(*Gtk::make_managed<MButton>(MButton::Params{.label = "Cancel",
                                                                       .onPressed = [this, alive] {
                                                                           if (alive) close_(false);
                                                                       },
                                                                       .variant = MButtonVariant::tertiary,
                                                                       .key = "add_practice_cancel"}),
                           Gtk::PACK_SHRINK);
    saveButton_ = Gtk::make_managed<MButton>(MButton::Params{.label = "Save",
                                                             .onPressed = [this, alive] {
                                                                 if (alive && !saving_) save().ignore();
                                                             },
                                                             .loading = saving_,
                                                             .key = "add_practice_save"});
    buttonRow_->pack_start(*saveButton_, Gtk::PACK_SHRINK);
    buttonRow_->show_all();
    if (roleBox_) roleBox_->set_sensitive(!saving_);
    if (currentBox_) currentBox_->set_sensitive(!saving_);
}

void AddPracticeDialog::setRole(OrganizationRoleType role) {
    role_ = role;
    if (roleBox_) roleBox_->set_active_id(std::string(role.value()));
}

void AddPracticeDialog::setCurrent(bool current) {
    current_ = current;
    if (current) end_.reset();
    if (currentBox_ && currentBox_->get_active() != current) currentBox_->set_active(current);
    refreshDates();
}

void AddPracticeDialog::setStartDate(std::optional<platform::CivilDate> day) {
    start_ = day;
    refreshDates();
}

void AddPracticeDialog::setEndDate(std::optional<platform::CivilDate> day) {
    end_ = day;
    refreshDates();
}

void AddPracticeDialog::setScope(MembershipScope scope, std::optional<std::vector<std::string>> ids) {
    scope_ = scope;
    chosen_ = scope == MembershipScope::selectedLocations ? std::move(ids) : std::nullopt;
}

platform::Future<void> AddPracticeDialog::selectDate(bool start) {
    auto alive = lifetime_.token();
    const platform::CivilDate now = addPracticeToday();
    platform::DatePickerOptions options;
    options.firstDate = start ? membershipEarliestDay() : start_.value_or(membershipEarliestDay());
    options.lastDate = now;
    options.initialDate = (start ? start_ : end_).value_or(now);
    options.helpText = start ? "Start date" : "End date";
    auto picking = platform::showDatePicker(*this, options);
    const std::optional<platform::CivilDate> picked = co_await std::move(picking);
    if (!alive || !picked) co_return;
    if (start) setStartDate(*picked);
    else setEndDate(*picked);
}

platform::Future<void> AddPracticeDialog::save() {
    const std::vector<std::string> chosen = chosen_.value_or(std::vector<std::string>{});
    if (auto refusal = addPracticeCheck(current_, start_, end_, scope_, chosen)) {
        error_ = *refusal;
        refreshError();
        co_return;
    }
    auto alive = lifetime_.token();
    saving_ = true;
    error_.reset();
    refreshError();
    refreshButtons();
    // Everything the save needs, copied: the dialog may close while it runs.
    std::shared_ptr<NotedSnackBar> messenger = messenger_;
    platform::ProviderContainer& container = container_;
    const bool addingToExisting = args_.organizationId.has_value();
    const std::optional<OrganizationModel> organization = organization_;
    const std::optional<PracticeModel> practice = practice_;
    const bool partOfChain = partOfChain_;
    const std::optional<std::string> chainId = chainId_;
    const std::optional<MembershipScope> scope = scope_;
    const OrganizationRoleType role = role_;
    const bool current = current_;
    const std::optional<platform::CivilDate> start = start_;
    const std::optional<platform::CivilDate> end = current ? std::nullopt : end_;
    // The member who pressed "Save": once the session has ended nothing of the save goes on.
    const std::uint64_t session = container.sessionScope();
    const auto sessionEnded = [&container, session] { return container.sessionScope() != session; };
    std::exception_ptr failure;
    try {
        auto holdUid = platform::listen(container, currentUIDAsyncProvider, [](const auto*, const auto&) {});
        auto readingUid = platform::readFuture(container, currentUIDAsyncProvider);
        const std::string uid = co_await std::move(readingUid);
        holdUid.close();
        if (sessionEnded()) co_return;
        if (uid.empty()) throw std::runtime_error("User not authenticated");
        std::string target;
        if (addingToExisting && organization) {
            target = addPracticeTarget(partOfChain, scope, chainId, organization->id);
        } else if (practice && !practice->id.empty()) {
            target = addPracticeTarget(partOfChain, scope, chainId, practice->id);
        } else if (practice) {
            PracticeService::CreateOrLink link;
            link.googlePlaceId = practice->googlePlaceId.value_or("");
            link.practiceData = practiceData(*practice);
            link.relationshipType = addPracticeRelationType(current, role);
            link.roleType = std::string(role.value());
            link.isCurrent = current;
            if (start) link.startDate = startOfDay(*start);
            if (end) link.endDate = startOfDay(*end);
            auto holdService = platform::listen(container, practiceServiceProvider, [](const auto*, const auto&) {});
            std::shared_ptr<PracticeService> service = platform::read(container, practiceServiceProvider);
            auto linking = service->createOrLinkPractice(std::move(link));
            const PracticeModel stored = co_await std::move(linking);
            holdService.close();
            if (sessionEnded()) co_return;
            target = addPracticeTarget(partOfChain, scope, chainId, stored.id);
        } else {
            throw std::runtime_error("No practice or organization selected");
        }
        MembershipCreate create;
        create.organizationId = target;
        create.role = role;
        create.userId = uid;
        create.isCurrent = current;
        if (start) create.startDate = start->toString();
        if (end) create.endDate = end->toString();
        create.membershipScope = scope;
        if (scope == MembershipScope::selectedLocations) create.selectedLocationIds = chosen;
        auto holdController = platform::listen(container, membershipControllerProvider, [](const auto*, const auto&) {});
        auto adding = platform::notifier(container, membershipControllerProvider)->addMembership(std::move(create));
        co_await std::move(adding);
        holdController.close();
    } catch (...) {
        failure = std::current_exception();
    }
    if (sessionEnded()) co_return;
    // A closed dialog may outlive its layer for a while: what counts is whether it is still shown.
    const bool open = alive && stillOpen();
    if (failure) {
        platform::sentry::Hint hint;
        hint.set("dialog", "AddPracticeDialog");
        hint.set("function", "_handleSave");
        hint.set("isAddingToExistingOrg", addingToExisting);
        SentryService::instance().captureException(failure, std::move(hint));
        if (!open) {
            SnackBarMessenger::showError(*messenger, kAddPracticeSaveFailed, std::chrono::milliseconds(4000));
            co_return;
        }
        saving_ = false;
        error_ = kAddPracticeSaveFailed;
        refreshError();
        refreshButtons();
        co_return;
    }
    if (!open) {
        SnackBarMessenger::showSuccess(*messenger, "Position saved.", std::chrono::milliseconds(4000));
        co_return;
    }
    saving_ = false;
    close_(true);
}

}  // namespace quorvane

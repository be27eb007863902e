#include "app/views/profile/dialogs/practice_position_dialog.h"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include "app/providers/organization/membership_controller.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/services/practice/practice_service.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/views/profile/dialogs/membership_dialog_parts.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "app/views/schedule/widgets/smart_schedule_display.h"
#include "app/widgets/practice/location_scope_selector.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/pickers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

using OrganizationValue = platform::AsyncValue<std::optional<OrganizationModel>>;
using ChainValue = platform::AsyncValue<std::vector<PracticeModel>>;

void positionClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
}

platform::CivilDate today() { return platform::CivilDate::fromDateTime(platform::Clock::system().now()); }

bool chainWide(MembershipScope scope) {
    return scope == MembershipScope::allLocations || scope == MembershipScope::selectedLocations;
}

}  // namespace

std::vector<PositionRoleOption> practicePositionRoleOptions(OrganizationRoleType current) {
    std::vector<PositionRoleOption> out;
    bool listed = false;
    for (OrganizationRoleType r : OrganizationRoleType::practiceRoles()) {
        out.push_back({r, std::string(r.label())});
        listed = listed || r == current;
    }
    if (!listed) out.push_back({current, std::string(current.label()) + " (legacy)", true});
    return out;
}

std::string practicePositionSuccessText(bool scopeChanged, MembershipScope scope, std::size_t chosen) {
    if (!scopeChanged) return "Practice position updated";
    switch (scope) {
        case MembershipScope::singleLocation: return "Position updated for this location";
        case MembershipScope::allLocations: return "Position applied to all locations";
        case MembershipScope::selectedLocations: break;
    }
    return "Position applied to " + std::to_string(chosen) + " locations";
}

std::optional<std::string> practicePositionCheck(bool isCurrent, const std::optional<platform::CivilDate>& start,
                                                 const std::optional<platform::CivilDate>& end, MembershipScope scope,
                                                 const std::vector<std::string>& chosen) {
    if (!isCurrent && !end) return "Please select an end date for past positions";
    if (start && end && *end < *start) return "End date cannot be before start date";
    if (scope == MembershipScope::selectedLocations && chosen.empty())
        return "Select at least one location, or choose \"This location\".";
    return std::nullopt;
}

PracticePositionDialog::PracticePositionDialog(platform::ProviderContainer& container, Gtk::Widget& opener,
                                               OrganizationMembershipModel membership, std::function<void(bool)> close,
                                               std::function<void(OrganizationMembershipModel)> onTransition)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      opener_(opener),
      membership_(std::move(membership)),
      close_(std::move(close)),
      onTransition_(std::move(onTransition)),
      role_(membership_.roleType),
      roleOptions_(practicePositionRoleOptions(membership_.roleType)),
      current_(membership_.isCurrent),
      scope_(membership_.membershipScope),
      chosen_(membership_.inheritedLocations()) {
    set_name("practice-position-dialog");
    set_size_request(440, -1);
    set_border_width(16);
    ensureProfileSectionStyles();
    if (membership_.startDate) start_ = membershipDay(*membership_.startDate);
    if (membership_.endDate) end_ = membershipDay(*membership_.endDate);
    buildContent();
    // Enter saves, as "Save Changes" would.
    membershipDialogEnterRuns(*this, [this] {
        if (!saving_) save().ignore();
    });
}

PracticePositionDialog::~PracticePositionDialog() { lifetime_.end(); }

platform::Future<bool> PracticePositionDialog::open(Gtk::Widget& from, platform::ProviderContainer& container,
                                                    OrganizationMembershipModel membership,
                                                    std::function<void(OrganizationMembershipModel)> onTransition) {
    platform::ProviderContainer* c = &container;
    Gtk::Widget* opener = &from;
    return showMembershipDialog(from, [c, opener, membership, onTransition](std::function<void(bool)> close) {
        return Gtk::make_managed<PracticePositionDialog>(*c, *opener, membership, std::move(close), onTransition);
    });
}

void PracticePositionDialog::buildContent() {
    auto alive = lifetime_.token();
    pack_start(*membershipDialogHeader("business", "Edit Practice Position",
                                       [this, alive] {
                                           if (alive) close_(false);
                                       }),
               Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    Gtk::Widget* practice = membershipPracticeInfo(container_, membership_.organizationId, true, "practice-position-practice");
    profileAddClass(*practice, "pf-position-card");
    pack_start(*practice, Gtk::PACK_SHRINK);

    pack_start(*profileLabel("Role", "body-small"), Gtk::PACK_SHRINK);
    roleBox_ = Gtk::make_managed<Gtk::ComboBoxText>();
    roleBox_->set_name("practice_position_role");
    for (const auto& option : roleOptions_) roleBox_->append(option.label);
    for (std::size_t i = 0; i < roleOptions_.size(); ++i)
        if (roleOptions_[i].role == role_) roleBox_->set_active(static_cast<int>(i));
    a11y::setName(*roleBox_, "Role");
    roleBox_->signal_changed().connect([this, alive] {
        if (!alive) return;
        const int row = roleBox_->get_active_row_number();
        if (row < 0 || static_cast<std::size_t>(row) >= roleOptions_.size()) return;
        const PositionRoleOption& picked = roleOptions_[static_cast<std::size_t>(row)];
        // The legacy entry shows the stored role; it cannot be chosen again.
        if (picked.legacy && role_ != picked.role) {
            for (std::size_t i = 0; i < roleOptions_.size(); ++i)
                if (roleOptions_[i].role == role_) roleBox_->set_active(static_cast<int>(i));
            return;
        }
        role_ = picked.role;
    });
    pack_start(*roleBox_, Gtk::PACK_SHRINK);

    startField_ = Gtk::make_managed<MembershipDateField>("Start Date", [this, alive] {
        if (alive) selectDate(true).ignore();
    }, "practice_position_start");
    pack_start(*startField_, Gtk::PACK_SHRINK);

    auto* currentRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* currentTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    currentTexts->pack_start(*profileLabel("Current Position", "body-medium"), Gtk::PACK_SHRINK);
    currentTexts->pack_start(*profileLabel("Are you currently working at this practice?", "body-small muted"),
                             Gtk::PACK_SHRINK);
    currentRow->pack_start(*currentTexts, Gtk::PACK_EXPAND_WIDGET);
    currentSwitch_ = Gtk::make_managed<Gtk::Switch>();
    currentSwitch_->set_name("practice_position_current");
    currentSwitch_->set_active(current_);
    currentSwitch_->set_valign(Gtk::ALIGN_CENTER);
    a11y::setName(*currentSwitch_, "Current Position");
    currentSwitch_->property_active().signal_changed().connect([this, alive] {
        if (alive && currentSwitch_->get_active() != current_) setCurrent(currentSwitch_->get_active());
    });
    currentRow->pack_end(*currentSwitch_, Gtk::PACK_SHRINK);
    pack_start(*currentRow, Gtk::PACK_SHRINK);

    endField_ = Gtk::make_managed<MembershipDateField>("End Date", [this, alive] {
        if (alive) selectDate(false).ignore();
    }, "practice_position_end");
    endField_->set_no_show_all(true);
    pack_start(*endField_, Gtk::PACK_SHRINK);

    auto* locations = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    locations->set_name("practice-position-locations");
    pack_start(*locations, Gtk::PACK_SHRINK);
    watchLocations(*locations);

    if (membership_.isCurrentAndActive()) {
        pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        pack_start(*buildWorkScheduleSection(), Gtk::PACK_SHRINK);
        pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        transitionButton_ = Gtk::make_managed<Gtk::Button>();
        transitionButton_->set_name("practice_position_transition");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->pack_start(*Gtk::make_managed<MIcon>("swap_horiz", 20), Gtk::PACK_SHRINK);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->pack_start(*profileLabel("Transition to a New Role", "body-medium semibold"), Gtk::PACK_SHRINK);
        texts->pack_start(*profileLabel("Record a role change while preserving your history", "body-small muted"),
                          Gtk::PACK_SHRINK);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        row->pack_end(*Gtk::make_managed<MIcon>("arrow_forward", 18), Gtk::PACK_SHRINK);
        transitionButton_->add(*row);
        a11y::setName(*transitionButton_, "Transition to a New Role");
        transitionButton_->signal_clicked().connect([this, alive] {
            if (!alive || saving_) return;
            auto transition = onTransition_;
            const OrganizationMembershipModel m = membership_;
            close_(false);
            if (transition) transition(m);
        });
        pack_start(*transitionButton_, Gtk::PACK_SHRINK);
    }

    buttonRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttonRow_->set_halign(Gtk::ALIGN_END);
    pack_start(*buttonRow_, Gtk::PACK_SHRINK);
    refreshDates();
    refreshButtons();
}

void PracticePositionDialog::watchLocations(Gtk::Box& slot) {
    auto alive = lifetime_.token();
    Gtk::Box* box = &slot;
    platform::ProviderContainer* c = &container_;
    platform::ProviderBinding::watch(
        slot, container_, organizationDetailProvider(membership_.organizationId),
        [this, alive, box, c](const OrganizationValue& value) {
            if (!alive) return;
            positionClear(*box);
            if (!value.hasValue() || !*value.valueOrNull()) return;
            const OrganizationModel organization = **value.valueOrNull();
            if (!organization.parentOrganizationId && organization.childCount < 1) return;
            const std::string headId = organization.parentOrganizationId.value_or(organization.id);
            auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            box->pack_start(*inner, Gtk::PACK_SHRINK);
            auto chain = std::make_shared<std::vector<PracticeModel>>();
            auto head = std::make_shared<std::optional<OrganizationValue>>();
            auto render = [this, alive, inner, chain, head] {
                if (!alive) return;
                positionClear(*inner);
                if (!*head) return;
                const OrganizationValue& h = **head;
                if (!h.hasValue() && !h.hasError()) {
                    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
                    spinner->start();
                    inner->pack_start(*spinner, Gtk::PACK_SHRINK);
                    inner->show_all();
                    return;
                }
                if (!h.hasValue() || !*h.valueOrNull()) return;
                const OrganizationModel& headOrg = **h.valueOrNull();
                PracticeModel practice;
                practice.id = headOrg.id;
                practice.practiceName = headOrg.name;
                practice.country = std::string("USA");
                practice.numberOfLocations = headOrg.childCount + 1;
                inner->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
                auto* selector = Gtk::make_managed<LocationScopeSelector>(LocationScopeSelector::Params{
                    .practice = practice,
                    .onScopeSelected =
                        [this, alive](MembershipScope scope, std::optional<std::vector<std::string>> ids) {
                            if (alive) setScope(scope, std::move(ids));
                        },
                    .chainLocations = *chain,
                    .initialScope = scope_,
                    .initialSelectedLocationIds = chosen_.value_or(std::vector<std::string>{}),
                    .showActionButtons = false,
                    .onCancel = {}});
                selector->set_name("practice-position-scope");
                inner->pack_start(*selector, Gtk::PACK_SHRINK);
                inner->show_all();
            };
            platform::ProviderBinding::watch(*inner, *c, practiceChainLocationsProvider(headId),
                                             [chain, render, head](const ChainValue& v) {
                                                 if (const auto* list = v.valueOrNull()) {
                                                     *chain = *list;
                                                     if (*head) render();
                                                 }
                                             });
            platform::ProviderBinding::watch(*inner, *c, organizationDetailProvider(headId),
                                             [head, render](const OrganizationValue& v) {
                                                 *head = v;
                                                 render();
                                             });
            box->show_all();
        });
}

Gtk::Widget* PracticePositionDialog::buildWorkScheduleSection() {
    auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    section->set_name("practice-position-schedule");
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    heading->pack_start(*Gtk::make_managed<MIcon>("schedule", 20), Gtk::PACK_SHRINK);
    heading->pack_start(*profileLabel("Work Schedule", "body-medium semibold"), Gtk::PACK_SHRINK);
    section->pack_start(*heading, Gtk::PACK_SHRINK);

    auto* box = Gtk::make_managed<Gtk::Button>();
    box->set_name("practice_position_schedule");
    box->set_relief(Gtk::RELIEF_NONE);
    profileAddClass(*box, "pf-position-card");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* display = Gtk::make_managed<SmartScheduleDisplay>(container_, membership_.userId, membership_.id,
                                                            membership_.workSchedule(), false);
    row->pack_start(*display, Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(*Gtk::make_managed<MIcon>("edit", 18), Gtk::PACK_SHRINK);
    box->add(*row);
    Gtk::Button* button = box;
    auto describe = [button](const std::string& text) {
        a11y::setName(*button, "Work Schedule: " + (text.empty() ? std::string("No schedule set") : text) + ". Edit");
    };
    describe(display->text());
    display->signalTextChanged().connect(describe);
    auto alive = lifetime_.token();
    box->signal_clicked().connect([this, alive] {
        if (alive) openAdvancedScheduleDialog().ignore();
    });
    section->pack_start(*box, Gtk::PACK_SHRINK);
    return section;
}

platform::Future<void> PracticePositionDialog::openAdvancedScheduleDialog() {
    platform::ProviderContainer* c = &container_;
    const OrganizationMembershipModel membership = membership_;
    auto editing = AdvancedWorkScheduleDialog::open(*this, container_, membership, membership.workSchedule());
    const bool saved = co_await std::move(editing);
    // The schedule changed on the server whether or not this dialog is still open.
    if (!saved) co_return;
    platform::invalidate(*c, userMembershipsProvider);
    platform::invalidate(*c, schedulePatternsProvider(SchedulePatternsKey{membership.userId, membership.id}));
}

void PracticePositionDialog::setRole(OrganizationRoleType role) {
    for (std::size_t i = 0; i < roleOptions_.size(); ++i)
        if (roleOptions_[i].role == role && !roleOptions_[i].legacy) {
            roleBox_->set_active(static_cast<int>(i));
            role_ = role;
        }
}

void PracticePositionDialog::setCurrent(bool current) {
    current_ = current;
    if (current) end_.reset();
    if (currentSwitch_->get_active() != current) currentSwitch_->set_active(current);
    refreshDates();
}

void PracticePositionDialog::setStartDate(std::optional<platform::CivilDate> day) {
    start_ = day;
    refreshDates();
}

void PracticePositionDialog::setEndDate(std::optional<platform::CivilDate> day) {
    end_ = day;
    refreshDates();
}

void PracticePositionDialog::setScope(MembershipScope scope, std::optional<std::vector<std::string>> ids) {
    scope_ = scope;
    chosen_ = scope == MembershipScope::selectedLocations ? std::move(ids) : std::nullopt;
    scopeChanged_ = true;
}

void PracticePositionDialog::refreshDates() {
    startField_->setDate(start_);
    endField_->setDate(end_);
    endField_->set_visible(!current_);
}

void PracticePositionDialog::refreshButtons() {
    positionClear(*buttonRow_);
    auto alive = lifetime_.token();
    cancelButton_ = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Cancel",
        .onPressed = saving_ ? std::function<void()>{} : std::function<void()>([this, alive] {
            if (alive) close_(false);
        }),
        .variant = MButtonVariant::tertiary,
        .key = "practice_position_cancel"});
    saveButton_ = Gtk::make_managed<MButton>(MButton::Params{
        .label = "Save Changes",
        .onPressed = [this, alive] {
            if (alive && !saving_) save().ignore();
        },
        .loading = saving_,
        .key = "practice_position_save"});
    buttonRow_->pack_start(*cancelButton_, Gtk::PACK_SHRINK);
    buttonRow_->pack_start(*saveButton_, Gtk::PACK_SHRINK);
    buttonRow_->show_all();
    roleBox_->set_sensitive(!saving_);
    if (transitionButton_) transitionButton_->set_sensitive(!saving_);
}

platform::Future<void> PracticePositionDialog::selectDate(bool start) {
    auto alive = lifetime_.token();
    const platform::CivilDate now = today();
    platform::DatePickerOptions options;
    options.firstDate = start ? membershipEarliestDay() : start_.value_or(membershipEarliestDay());
    options.lastDate = start ? end_.value_or(now) : now;
    options.initialDate = (start ? start_ : end_).value_or(now);
    options.helpText = start ? "Start Date" : "End Date";
    auto picking = platform::showDatePicker(*this, options);
    const std::optional<platform::CivilDate> picked = co_await std::move(picking);
    if (!alive || !picked) co_return;
    if (start) setStartDate(*picked);
    else setEndDate(*picked);
}

platform::Future<void> PracticePositionDialog::save() {
    auto alive = lifetime_.token();
    auto messenger = std::make_shared<NotedSnackBar>(opener_);
    const std::vector<std::string> chosen = chosen_.value_or(std::vector<std::string>{});
    if (auto refusal = practicePositionCheck(current_, start_, end_, scope_, chosen)) {
        SnackBarMessenger::showError(*messenger, *refusal);
        co_return;
    }
    saving_ = true;
    refreshButtons();
    platform::ProviderContainer& container = container_;
    const OrganizationMembershipModel membership = membership_;
    const bool scopeChanged = scopeChanged_;
    const MembershipScope scope = scope_;
    MembershipUpdate change;
    change.role = role_;
    change.isCurrent = current_;
    if (start_) change.startDate = start_->toString();
    if (!current_ && end_) change.endDate = end_->toString();
    change.clearEndDate = current_ && !membership.isCurrent;
    if (scopeChanged) {
        change.membershipScope = scope;
        if (!chosen.empty()) change.selectedLocationIds = chosen;
    }
    std::exception_ptr failure;
    try {
        if (scopeChanged && chainWide(scope)) {
            auto hold = platform::listen(container, organizationDetailProvider(membership.organizationId),
                                         [](const auto*, const auto&) {});
            auto reading = platform::readFuture(container, organizationDetailProvider(membership.organizationId));
            const std::optional<OrganizationModel> organization = co_await std::move(reading);
            hold.close();
            if (!organization) throw std::runtime_error("Organization not found");
            change.organizationId = organization->parentOrganizationId;
        }
        auto hold = platform::listen(container, membershipControllerProvider, [](const auto*, const auto&) {});
        auto updating = platform::notifier(container, membershipControllerProvider)->updateMembership(membership.id, change);
        co_await std::move(updating);
        hold.close();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        platform::sentry::Hint hint;
        hint.set("dialog", "PracticePositionDialog");
        hint.set("function", "_save");
        hint.set("membershipId", membership.id);
        SentryService::instance().captureException(failure, std::move(hint));
        SnackBarMessenger::showError(*messenger, kPositionSaveFailed, std::chrono::milliseconds(4000));
        if (!alive) co_return;
        saving_ = false;
        refreshButtons();
        co_return;
    }
    if (!alive) {
        SnackBarMessenger::showSuccess(*messenger, "Practice position updated", std::chrono::milliseconds(4000));
        co_return;
    }
    const std::string text = practicePositionSuccessText(scopeChanged, scope, chosen.size());
    saving_ = false;
    close_(true);
    SnackBarMessenger::showSuccess(*messenger, text);
}

}  // namespace quorvane

#include "app/views/profile/dialogs/role_transition_dialog.h"

#include <gtkmm/comboboxtext.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include "app/providers/organization/membership_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/views/profile/dialogs/membership_dialog_parts.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/pickers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {


void transitionClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
}

}  // namespace

platform::CivilDate roleTransitionNextDay(const platform::CivilDate& end) { return end.addDays(1); }

std::string roleTransitionSuccessText(OrganizationRoleType from, OrganizationRoleType to) {
    return "Transitioned from " + std::string(from.label()) + " to " + std::string(to.label());
}

RoleTransitionDialog::RoleTransitionDialog(platform::ProviderContainer& container, Gtk::Widget& opener,
                                           OrganizationMembershipModel membership, platform::CivilDate today,
                                           std::function<void(bool)> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      opener_(opener),
      membership_(std::move(membership)),
      today_(today),
      close_(std::move(close)),
      end_(today),
      start_(roleTransitionNextDay(today)),
      keepAsPrimary_(membership_.isPrimary) {
    set_name("role-transition-dialog");
    set_size_request(440, -1);
    set_border_width(16);
    ensureProfileSectionStyles();
    for (OrganizationRoleType r : OrganizationRoleType::practiceRoles())
        if (r != membership_.roleType) choices_.push_back(r);
    buildContent();
    membershipDialogEnterRuns(*this, [this] {
        if (!submitting_) performTransition().ignore();
    });
}

RoleTransitionDialog::~RoleTransitionDialog() { lifetime_.end(); }

platform::Future<bool> RoleTransitionDialog::open(Gtk::Widget& from, platform::ProviderContainer& container,
                                                  OrganizationMembershipModel membership) {
    platform::ProviderContainer* c = &container;
    Gtk::Widget* opener = &from;
    const platform::CivilDate today = platform::CivilDate::fromDateTime(platform::Clock::system().now());
    return showMembershipDialog(from, [c, opener, membership, today](std::function<void(bool)> close) {
        return Gtk::make_managed<RoleTransitionDialog>(*c, *opener, membership, today, std::move(close));
    });
}

void RoleTransitionDialog::buildContent() {
    auto alive = lifetime_.token();
    pack_start(*membershipDialogHeader("swap_horiz", "Transition Role",
                                       [this, alive] {
                                           if (alive) close_(false);
                                       }),
               Gtk::PACK_SHRINK);
    pack_start(*profileLabel("Record a role change while preserving your history.", "body-small muted"),
               Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    pack_start(*membershipPracticeInfo(container_, membership_.organizationId, false, "role-transition-practice"),
               Gtk::PACK_SHRINK);

    auto* currentBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    profileAddClass(*currentBox, "pf-position-card");
    currentBox->set_name("role-transition-current");
    auto* currentHead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    currentHead->pack_start(*Gtk::make_managed<MIcon>("history", 18), Gtk::PACK_SHRINK);
    currentHead->pack_start(*profileLabel("Current Role (will become history)", "body-medium semibold"),
                            Gtk::PACK_SHRINK);
    currentBox->pack_start(*currentHead, Gtk::PACK_SHRINK);
    auto* chipRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    Gtk::Label* chip = profileLabel(std::string(membership_.roleType.label()), "role-badge");
    chip->set_name("role-transition-current-role");
    chip->set_halign(Gtk::ALIGN_START);
    chipRow->pack_start(*chip, Gtk::PACK_SHRINK);
    if (membership_.startDate)
        chipRow->pack_start(*profileLabel("Since " + numericDateText(membershipDay(*membership_.startDate)), "body-small muted"),
                            Gtk::PACK_SHRINK);
    currentBox->pack_start(*chipRow, Gtk::PACK_SHRINK);
    endField_ = Gtk::make_managed<MembershipDateField>("End date for this role", [this, alive] {
        if (alive) selectDate(true).ignore();
    }, "role_transition_end");
    currentBox->pack_start(*endField_, Gtk::PACK_SHRINK);
    pack_start(*currentBox, Gtk::PACK_SHRINK);

    auto* newBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    profileAddClass(*newBox, "pf-position-card");
    newBox->set_name("role-transition-new");
    auto* newHead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    newHead->pack_start(*Gtk::make_managed<MIcon>("arrow_forward", 18), Gtk::PACK_SHRINK);
    newHead->pack_start(*profileLabel("New Role", "body-medium semibold"), Gtk::PACK_SHRINK);
    newBox->pack_start(*newHead, Gtk::PACK_SHRINK);
    newBox->pack_start(*profileLabel("Select new role *", "body-small"), Gtk::PACK_SHRINK);
    roleBox_ = Gtk::make_managed<Gtk::ComboBoxText>();
    roleBox_->set_name("role_transition_role");
    for (OrganizationRoleType r : choices_) roleBox_->append(std::string(r.label()));
    a11y::setName(*roleBox_, "Select new role");
    roleBox_->signal_changed().connect([this, alive] {
        if (!alive) return;
        const int row = roleBox_->get_active_row_number();
        if (row >= 0 && static_cast<std::size_t>(row) < choices_.size()) {
            newRole_ = choices_[static_cast<std::size_t>(row)];
            roleError_.hide();
        }
    });
    newBox->pack_start(*roleBox_, Gtk::PACK_SHRINK);
    roleError_.set_text("Please select a role");
    roleError_.set_xalign(0);
    roleError_.set_name("role_transition_role_error");
    profileAddClass(roleError_, "pf-error");
    roleError_.set_no_show_all(true);
    newBox->pack_start(roleError_, Gtk::PACK_SHRINK);
    newBox->pack_start(*profileLabel("New Title (optional)", "body-small"), Gtk::PACK_SHRINK);
    title_.set_name("role_transition_title");
    title_.set_placeholder_text("e.g., Managing Partner");
    title_.set_text(membership_.title.value_or(""));
    a11y::setName(title_, "New Title (optional)");
    newBox->pack_start(title_, Gtk::PACK_SHRINK);
    startField_ = Gtk::make_managed<MembershipDateField>("Start date for new role", [this, alive] {
        if (alive) selectDate(false).ignore();
    }, "role_transition_start");
    newBox->pack_start(*startField_, Gtk::PACK_SHRINK);
    pack_start(*newBox, Gtk::PACK_SHRINK);

    if (membership_.isPrimary) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        texts->pack_start(*profileLabel("Keep as Primary Practice", "body-medium"), Gtk::PACK_SHRINK);
        texts->pack_start(*profileLabel("The new role will be your primary practice", "body-small muted"),
                          Gtk::PACK_SHRINK);
        row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
        primarySwitch_ = Gtk::make_managed<Gtk::Switch>();
        primarySwitch_->set_name("role_transition_primary");
        primarySwitch_->set_active(keepAsPrimary_);
        primarySwitch_->set_valign(Gtk::ALIGN_CENTER);
        a11y::setName(*primarySwitch_, "Keep as Primary Practice");
        primarySwitch_->property_active().signal_changed().connect([this, alive] {
            if (alive) keepAsPrimary_ = primarySwitch_->get_active();
        });
        row->pack_end(*primarySwitch_, Gtk::PACK_SHRINK);
        pack_start(*row, Gtk::PACK_SHRINK);
    }

    buttonRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttonRow_->set_halign(Gtk::ALIGN_END);
    pack_start(*buttonRow_, Gtk::PACK_SHRINK);
    refresh();
}

void RoleTransitionDialog::refresh() {
    endField_->setDate(end_);
    startField_->setDate(start_);
    transitionClear(*buttonRow_);
    auto alive = lifetime_.token();
    buttonRow_->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                               .label = "Cancel",
                               .onPressed = submitting_ ? std::function<void()>{} : std::function<void()>([this, alive] {
                                   if (alive) close_(false);
                               }),
                               .variant = MButtonVariant::tertiary,
                               .key = "role_transition_cancel"}),
                           Gtk::PACK_SHRINK);
    buttonRow_->pack_start(*Gtk::make_managed<MButton>(MButton::Params{
                               .label = submitting_ ? "Saving..." : "Transition",
                               .onPressed = submitting_ ? std::function<void()>{} : std::function<void()>([this, alive] {
                                   if (alive) performTransition().ignore();
                               }),
                               .icon = submitting_ ? std::nullopt : std::optional<std::string>("swap_horiz"),
                               .loading = submitting_,
                               .key = "role_transition_submit"}),
                           Gtk::PACK_SHRINK);
    buttonRow_->show_all();
}

void RoleTransitionDialog::setNewRole(OrganizationRoleType role) {
    for (std::size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i] == role) roleBox_->set_active(static_cast<int>(i));
}

void RoleTransitionDialog::setKeepAsPrimary(bool keep) {
    if (primarySwitch_) primarySwitch_->set_active(keep);
}

void RoleTransitionDialog::pickEndDate(platform::CivilDate day) {
    end_ = day;
    if (start_ < day) start_ = roleTransitionNextDay(day);
    refresh();
}

void RoleTransitionDialog::pickNewStartDate(platform::CivilDate day) {
    start_ = day;
    refresh();
}

platform::Future<void> RoleTransitionDialog::selectDate(bool end) {
    auto alive = lifetime_.token();
    platform::DatePickerOptions options;
    if (end) {
        options.initialDate = end_;
        options.firstDate = membership_.startDate ? membershipDay(*membership_.startDate) : membershipEarliestDay();
        options.lastDate = today_;
        options.helpText = "End date for this role";
    } else {
        options.initialDate = start_;
        options.firstDate = end_;
        options.lastDate = platform::CivilDate(2100, 1, 1);
        options.helpText = "Start date for new role";
    }
    auto picking = platform::showDatePicker(*this, options);
    const std::optional<platform::CivilDate> picked = co_await std::move(picking);
    if (!alive || !picked) co_return;
    if (end) pickEndDate(*picked);
    else pickNewStartDate(*picked);
}

platform::Future<void> RoleTransitionDialog::performTransition() {
    if (!newRole_) {
        roleError_.show();
        co_return;
    }
    auto alive = lifetime_.token();
    auto messenger = std::make_shared<NotedSnackBar>(opener_);
    submitting_ = true;
    refresh();
    platform::ProviderContainer& container = container_;
    RoleTransition transition;
    transition.currentMembershipId = membership_.id;
    transition.endDate = end_.toString();
    transition.keepAsPrimary = keepAsPrimary_;
    transition.newRoleType = *newRole_;
    transition.newStartDate = start_.toString();
    const std::string title = title_.get_text();
    if (!title.empty()) transition.newTitle = title;
    const std::string success = roleTransitionSuccessText(membership_.roleType, *newRole_);
    std::exception_ptr failure;
    try {
        const std::optional<std::string> uid = platform::read(container, currentUserIdProvider);
        if (!uid || uid->empty()) throw std::runtime_error("User not authenticated");
        transition.userId = *uid;
        auto hold = platform::listen(container, membershipControllerProvider, [](const auto*, const auto&) {});
        auto sending = platform::notifier(container, membershipControllerProvider)->transitionRole(transition);
        co_await std::move(sending);
        hold.close();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        platform::sentry::Hint hint;
        hint.set("where", "RoleTransitionDialog.transitionRole");
        SentryService::instance().captureException(failure, std::move(hint));
        if (!alive) co_return;
        SnackBarMessenger::showError(*messenger, kRoleTransitionFailed);
        submitting_ = false;
        refresh();
        co_return;
    }
    if (!alive) co_return;
    submitting_ = false;
    close_(true);
    SnackBarMessenger::showSuccess(*messenger, success);
}

}  // namespace quorvane

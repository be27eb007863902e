#include "app/views/admin/views/user_invitation_page.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <utility>

#include "app/config/root/root_providers.h"
#include "app/config/router/records/admin.h"
#include "app/models/cases/phi_refusal.h"
#include "app/models/organization/organization_model.h"
#include "app/models/space/space_model.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/repositories/invite/invite_repository.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/providers/user_management_providers.h"
#include "app/services/user_management_service.h"
#include "app/utils/unicode_text.h"
#include "app/views/admin/admin_scope.h"
#include "app/views/admin/providers/admin_spaces_list_provider.h"
#include "app/views/admin/widgets/admin_invite_errors.h"
#include "app/views/admin/widgets/admin_invite_space_picker.h"
#include "app/views/admin/widgets/invite_identity_rules.h"
#include "app/views/admin/widgets/invite_identity_section.h"
#include "app/views/invites/providers/invite_list_providers.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/views/spaces/providers/space_providers.h"
#include "app/widgets/dental_school/dental_school_selector_compact.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/async/best_effort.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/animated_size.h"
#include "platform/ui/counted_text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/tween.h"

namespace quorvane {
namespace {

constexpr const char* kMissingApplicationId =
    "This build is missing its Quorvane application id, so a platform invitation cannot be sent. Pick a space to "
    "invite them into, or ask for a correctly configured build.";
constexpr const char* kAwaitingSchool =
    "Looking up the school this space belongs to, so their faculty record points at it.";

const UserRole kRoles[] = {UserRole::admin, UserRole::dentist, UserRole::student, UserRole::user, UserRole::disabled};

const char* roleLabel(UserRole role) {
    switch (role) {
        case UserRole::admin: return "Administrator";
        case UserRole::dentist: return "Dentist";
        case UserRole::student: return "Student";
        case UserRole::user: return "User";
        case UserRole::disabled: return "Disabled";
    }
    return "User";
}

Gtk::Box* card(const std::string& title) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->get_style_context()->add_class("admin-invite-card");
    if (!title.empty()) box->pack_start(*inviteLabel(title, "admin-invite-card-title"), Gtk::PACK_SHRINK);
    return box;
}

// The signed-in member, so that an answer that comes back in another
// member's session is dropped.
std::optional<std::string> memberOf(platform::ProviderContainer& container) {
    std::shared_ptr<platform::Preferences> store = sessionStoreOf(&container);
    return store ? currentUid(*store) : std::nullopt;
}

std::optional<std::string> filled(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

std::string AdminInviteUserForm::plainError(const std::exception_ptr& error) { return adminInvitePlainError(error); }

AdminInviteUserForm::AdminInviteUserForm(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
    set_name("admin-invite-form");
    build();
    // Shown, the form holds the space list so that the picker does not ask
    // for it afresh at every focus.
    signal_map().connect([this] {
        if (!spacesWatch_)
            spacesWatch_ = platform::listen(container_, adminSpacesListProvider, [](const auto*, const auto&) {});
        const double reserved = FloatingLauncher::reservedBottomExtent(*this, UserInvitationPageRoute{}.location());
        bottomSpace_->set_size_request(-1, 16 + static_cast<int>(reserved));
    });
    signal_unmap().connect([this] {
        if (spacesWatch_) spacesWatch_->close();
        spacesWatch_.reset();
    });
    refresh();
}

AdminInviteUserForm::~AdminInviteUserForm() {
    lifetime_.end();
    if (detailWatch_) detailWatch_->close();
    if (orgWatch_) orgWatch_->close();
    if (spacesWatch_) spacesWatch_->close();
}

void AdminInviteUserForm::build() {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(16);
    column->pack_start(*headerCard(), Gtk::PACK_SHRINK);

    identity_ = Gtk::make_managed<InviteIdentitySection>(
        container_, InviteIdentitySection::Hooks{.changed = [this] { refresh(); },
                                                 .registryNamesDentist =
                                                     [this] {
                                                         if (platformRole_ == UserRole::user && !platformRoleByHand_)
                                                             platformRole_ = UserRole::dentist;
                                                     }});
    auto* identityCard = card("User Information");
    identityCard->pack_start(*identity_, Gtk::PACK_SHRINK);
    column->pack_start(*identityCard, Gtk::PACK_SHRINK);
    column->pack_start(*spaceCard(), Gtk::PACK_SHRINK);
    column->pack_start(*platformCard(), Gtk::PACK_SHRINK);
    column->pack_start(*submitRow(), Gtk::PACK_SHRINK);

    resultBox_ = inviteNoticeBox("adminInvite.result", "check_circle", "invite-notice-success", resultText_);
    resultBox_->set_no_show_all(true);
    a11y::setLiveRegion(*resultText_);
    column->pack_start(*resultBox_, Gtk::PACK_SHRINK);
    errorBox_ = inviteNoticeBox("adminInvite.error", "error_outline", "invite-notice-error", errorText_);
    errorBox_->set_no_show_all(true);
    a11y::setLiveRegion(*errorText_);
    column->pack_start(*errorBox_, Gtk::PACK_SHRINK);
    bottomSpace_ = Gtk::make_managed<Gtk::Box>();
    column->pack_start(*bottomSpace_, Gtk::PACK_SHRINK);

    // Keeps the cards a readable width on a wide window.
    column->set_size_request(-1, -1);
    column->set_hexpand(true);
    auto* clamp = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    clamp->set_halign(Gtk::ALIGN_FILL);
    clamp->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    scroller->add(*clamp);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

Gtk::Widget* AdminInviteUserForm::headerCard() {
    auto* box = card("");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* icon = Gtk::make_managed<MIcon>("person_add", 28);
    icon->get_style_context()->add_class("admin-invite-header-icon");
    a11y::exclude(*icon);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(*inviteLabel("Invite New User", "admin-invite-header-title"), Gtk::PACK_SHRINK);
    box->pack_start(*row, Gtk::PACK_SHRINK);
    box->pack_start(*inviteLabel("Start with their NPI and we'll fill in the rest from the registry. Add a space and they "
                             "land inside it when they accept, with everything pre-filled.",
                             "invite-muted"),
                    Gtk::PACK_SHRINK);
    return box;
}

Gtk::Widget* AdminInviteUserForm::spaceCard() {
    auto* box = card("Space");
    picker_ = Gtk::make_managed<AdminInviteSpacePicker>(
        container_, [this](std::optional<AdminSpaceModel> space) { chooseSpace(std::move(space)); });
    box->pack_start(*picker_, Gtk::PACK_SHRINK);

    spaceSize_ = Gtk::make_managed<platform::AnimatedSize>();
    auto* area = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    spaceSize_->add(*area);
    spaceSize_->setSize(platform::AnimatedSize::followChild, 0);
    domainNote_ = inviteNoticeBox("adminInvite.domainNote", "alternate_email", "invite-notice-warning", domainNoteText_);
    domainNote_->set_no_show_all(true);
    area->pack_start(*domainNote_, Gtk::PACK_SHRINK);
    area->pack_start(*inviteLabel("Role in this space", "invite-field-label"), Gtk::PACK_SHRINK);
    roleChips_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    a11y::setKey(*roleChips_, "adminInvite.spaceRoleChips");
    area->pack_start(*roleChips_, Gtk::PACK_SHRINK);
    area->pack_start(*inviteLabel("What they do on this space. Licensure above is a separate question.", "invite-muted"),
                     Gtk::PACK_SHRINK);
    facultySlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    facultySlot_->pack_start(identity_->facultyBlock(), Gtk::PACK_SHRINK);
    identity_->facultyBlock().show_all();
    facultySlot_->set_no_show_all(true);
    area->pack_start(*facultySlot_, Gtk::PACK_SHRINK);
    area->pack_start(*inviteLabel("Access", "invite-field-label"), Gtk::PACK_SHRINK);
    accessBox_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    accessBox_->get_style_context()->add_class("linked");
    a11y::setKey(*accessBox_, "adminInvite.access");
    auto segment = [this](const std::string& value, const std::string& label, const std::string& icon) {
        auto* b = Gtk::make_managed<Gtk::Button>(label);
        b->set_image_from_icon_name(icon);
        b->set_always_show_image(true);
        b->get_style_context()->add_class("admin-invite-segment");
        a11y::setKey(*b, "adminInvite.access." + value);
        a11y::setName(*b, label);
        b->signal_clicked().connect([this, value] { setAccess(value); });
        accessBox_->pack_start(*b, Gtk::PACK_SHRINK);
        return b;
    };
    memberSegment_ = segment("member", "Member", "avatar-default-symbolic");
    adminSegment_ = segment("admin", "Admin", "preferences-system-symbolic");
    area->pack_start(*accessBox_, Gtk::PACK_SHRINK);
    area->show_all();
    spaceSize_->set_no_show_all(true);
    box->pack_start(*spaceSize_, Gtk::PACK_SHRINK);
    return box;
}

Gtk::Widget* AdminInviteUserForm::platformCard() {
    auto* box = card("Platform access");
    box->pack_start(*inviteLabel("Initial Role *", "invite-field-label"), Gtk::PACK_SHRINK);
    role_ = Gtk::make_managed<Gtk::ComboBoxText>();
    for (UserRole role : kRoles) role_->append(std::string(role.name()), roleLabel(role));
    role_->set_active_id(std::string(platformRole_.name()));
    a11y::setKey(*role_, "adminInvite.platformRole");
    a11y::nameDropDown(*role_, "Initial Role");
    role_->signal_changed().connect([this] {
        if (writing_) return;
        const std::string id = role_->get_active_id();
        for (UserRole role : kRoles)
            if (role.name() == id) setPlatformRole(role, true);
    });
    box->pack_start(*role_, Gtk::PACK_SHRINK);

    facultyArea_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    facultyArea_->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    faculty_ = Gtk::make_managed<Gtk::CheckButton>();
    auto* facultyTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    facultyTexts->pack_start(*inviteLabel("Faculty Member", nullptr), Gtk::PACK_SHRINK);
    facultyTexts->pack_start(*inviteLabel("Mark this user as faculty at a dental school", "invite-muted"), Gtk::PACK_SHRINK);
    faculty_->add(*facultyTexts);
    a11y::setKey(*faculty_, "adminInvite.facultyMember");
    a11y::setName(*faculty_, "Faculty Member");
    faculty_->signal_toggled().connect([this] {
        if (!writing_) setPlatformFaculty(faculty_->get_active());
    });
    facultyArea_->pack_start(*faculty_, Gtk::PACK_SHRINK);
    schoolSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    facultyArea_->pack_start(*schoolSlot_, Gtk::PACK_SHRINK);
    facultyArea_->show_all();
    facultyArea_->set_no_show_all(true);
    box->pack_start(*facultyArea_, Gtk::PACK_SHRINK);

    box->pack_start(*inviteLabel("Personal Message (Optional)", "invite-field-label"), Gtk::PACK_SHRINK);
    message_ = Gtk::make_managed<platform::CountedTextView>(
        platform::CountedTextParams{.maxLength = 1000,
                                    .accessibleName = "Personal Message (Optional)",
                                    .onChanged =
                                        [this](const std::string&) {
                                            if (writing_ || !messageError_) return;
                                            messageError_.reset();
                                            refresh();
                                        }},
        3, 4);
    a11y::setKey(message_->view(), "adminInvite.message");
    message_->view().set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    message_->view().set_tooltip_text("Shown to them when they open the invitation.");
    box->pack_start(*message_, Gtk::PACK_SHRINK);
    messageErrorLine_ = inviteLabel("", "invite-field-error");
    messageErrorLine_->set_lines(3);
    messageErrorLine_->set_no_show_all(true);
    a11y::setLiveRegion(*messageErrorLine_);
    box->pack_start(*messageErrorLine_, Gtk::PACK_SHRINK);
    return box;
}

Gtk::Widget* AdminInviteUserForm::submitRow() {
    auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_homogeneous(true);
    cancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
    a11y::setKey(*cancel_, "adminInvite.cancel");
    cancel_->signal_clicked().connect([this] {
        if (platform::Router* router = platform::routerOf(*this); router && router->canPop()) router->pop();
    });
    send_ = Gtk::make_managed<Gtk::Button>();
    send_->get_style_context()->add_class("suggested-action");
    a11y::setKey(*send_, "adminInvite.submit");
    auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    inside->set_halign(Gtk::ALIGN_CENTER);
    sendSpinner_ = Gtk::make_managed<Gtk::Spinner>();
    sendSpinner_->set_no_show_all(true);
    sendLabel_ = Gtk::make_managed<Gtk::Label>("Send Invitation");
    sendLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
    sendLabel_->set_no_show_all(true);
    sendLabel_->show();
    inside->pack_start(*sendSpinner_, Gtk::PACK_SHRINK);
    inside->pack_start(*sendLabel_, Gtk::PACK_SHRINK);
    send_->add(*inside);
    send_->signal_clicked().connect([this] { submit().ignore(); });
    row->pack_start(*cancel_, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*send_, Gtk::PACK_EXPAND_WIDGET);
    outer->pack_start(*row, Gtk::PACK_SHRINK);
    awaiting_ = inviteLabel(kAwaitingSchool, "invite-muted");
    a11y::setKey(*awaiting_, "adminInvite.awaitingSchool");
    awaiting_->set_no_show_all(true);
    outer->pack_start(*awaiting_, Gtk::PACK_SHRINK);
    return outer;
}

Gtk::Button* AdminInviteUserForm::roleChip(MemberTypeCopy type) const {
    for (const auto& [t, chip] : roleChipList_)
        if (t == type) return chip;
    return nullptr;
}

Gtk::Button* AdminInviteUserForm::accessSegment(const std::string& value) const {
    return value == "admin" ? adminSegment_ : memberSegment_;
}

void AdminInviteUserForm::setPlatformRole(UserRole role, bool byHand) {
    platformRole_ = role;
    if (byHand) platformRoleByHand_ = true;
    refresh();
}

void AdminInviteUserForm::chooseSpace(std::optional<AdminSpaceModel> space) {
    const bool chosen = space.has_value();
    space_ = std::move(space);
    memberType_.reset();
    identity_->memberTypeChanged(std::nullopt);
    identity_->clearFaculty();
    access_ = "member";
    if (chosen) {
        platformFaculty_ = false;
        platformSchool_.reset();
    }
    refresh();
}

void AdminInviteUserForm::chooseMemberType(MemberTypeCopy type) {
    // A member type, once chosen, can only be replaced.
    if (memberType_ && *memberType_ == type) return;
    memberType_ = type;
    identity_->memberTypeChanged(type);
    refresh();
}

void AdminInviteUserForm::setAccess(const std::string& access) {
    access_ = access == "admin" ? "admin" : "member";
    refresh();
}

void AdminInviteUserForm::setPlatformFaculty(bool on) {
    platformFaculty_ = on;
    if (!on) platformSchool_.reset();
    refresh();
}

void AdminInviteUserForm::setPlatformFacultySchool(const DentalSchoolModel& school) {
    platformSchool_ = school;
    refresh();
}

void AdminInviteUserForm::setPersonalMessage(const std::string& text) { message_->setText(text); }

std::string AdminInviteUserForm::messageText() const { return text::trim(message_->text()); }

void AdminInviteUserForm::syncSpaceContext() {
    allowedDomains_.clear();
    facultySchool_.reset();
    awaitingSchool_ = false;
    const std::string spaceId = space_ ? space_->id : std::string();
    if (spaceId != watchedSpaceId_) {
        if (detailWatch_) detailWatch_->close();
        detailWatch_.reset();
        watchedSpaceId_ = spaceId;
        if (!spaceId.empty()) {
            auto alive = lifetime_.token();
            detailWatch_ = platform::listen(container_, spaceDetailProvider(spaceId), [this, alive](auto*, auto&) {
                if (alive) refresh();
            });
        }
    }
    std::string orgId;
    if (space_ && space_->isDentalSchool() && space_->ownerOrganizationId) orgId = *space_->ownerOrganizationId;
    if (orgId != watchedOrgId_) {
        if (orgWatch_) orgWatch_->close();
        orgWatch_.reset();
        watchedOrgId_ = orgId;
        if (!orgId.empty()) {
            auto alive = lifetime_.token();
            orgWatch_ = platform::listen(container_, organizationByIdProvider(orgId), [this, alive](auto*, auto&) {
                if (alive) refresh();
            });
        }
    }
    if (!space_) return;
    const platform::AsyncValue<SpaceModel> detail = platform::read(container_, spaceDetailProvider(spaceId));
    if (const SpaceModel* loaded = detail.valueOrNull())
        allowedDomains_ = adminInviteAllowedDomains(loaded->allowedEmailDomains);
    if (!space_->isDentalSchool()) return;
    std::optional<std::string> orgName, externalId, externalType;
    if (!orgId.empty()) {
        const auto org = platform::read(container_, organizationByIdProvider(orgId));
        awaitingSchool_ = org.isLoading() && !org.hasValue();
        if (const auto* found = org.valueOrNull(); found && *found) {
            orgName = (*found)->name;
            externalId = (*found)->externalId;
            externalType = (*found)->externalType;
        }
    }
    facultySchool_ = adminInviteFacultySchool(space_->name, orgName, externalId, externalType);
}

void AdminInviteUserForm::rebuildRoleChips() {
    const bool school = space_ && space_->isDentalSchool();
    if (!builtForSchool_ || *builtForSchool_ != school) {
        builtForSchool_ = school;
        for (Gtk::Widget* child : roleChips_->get_children()) {
            roleChips_->remove(*child);
            delete child;
        }
        roleChipList_.clear();
        for (MemberTypeCopy type : adminInviteRoleChoices(school)) {
            auto* chip = invitePickerChip("adminInvite.spaceRoleChip." + std::string(type.code()),
                                          adminInviteRoleChipLabel(type, school),
                                          [this, type] { chooseMemberType(type); }, false);
            roleChipList_.emplace_back(type, chip);
            roleChips_->pack_start(*chip, Gtk::PACK_SHRINK);
        }
        roleChips_->show_all();
    }
    for (const auto& [type, chip] : roleChipList_) setInvitePickerChipSelected(*chip, memberType_ && *memberType_ == type);
}

void AdminInviteUserForm::setSpaceArea(bool shown) {
    if (shown == spaceAreaShown_) return;
    spaceAreaShown_ = shown;
    platform::TweenOptions options;
    options.duration = std::chrono::milliseconds(200);
    options.curve = platform::Curve::easeOutCubic;
    if (shown) {
        spaceSize_->show();
        spaceSize_->openToChild(get_allocated_width(), options,
                                [this, alive = lifetime_.token()] { return alive && spaceAreaShown_; })
            .ignore();
        return;
    }
    auto done = spaceSize_->closeToNothing(options);
    done.then([this, alive = lifetime_.token()](platform::TweenEnd) {
            if (alive && !spaceAreaShown_) spaceSize_->hide();
        })
        .ignore();
}

void AdminInviteUserForm::refresh() {
    syncSpaceContext();
    identity_->setInputs(InviteIdentityInputs{.submitting = submitting_,
                                              .memberType = memberType_,
                                              .spaceChosen = space_.has_value(),
                                              .allowedDomains = allowedDomains_,
                                              .facultySchool = facultySchool_});
    identity_->refresh();
    picker_->update(space_, !submitting_);

    // The space card.
    setSpaceArea(space_.has_value());
    if (!allowedDomains_.empty()) {
        domainNoteText_->set_text("This space normally accepts " + inviteFormatDomains(allowedDomains_) +
                                  " addresses.");
        domainNote_->show();
    } else {
        domainNote_->hide();
    }
    rebuildRoleChips();
    roleChips_->set_sensitive(!submitting_);
    const bool facultyType = memberType_ && memberType_->facultyType();
    facultySlot_->set_visible(facultyType);
    setInvitePickerChipSelected(*memberSegment_, access_ == "member");
    setInvitePickerChipSelected(*adminSegment_, access_ == "admin");
    accessBox_->set_sensitive(!submitting_);

    // The platform card.
    writing_ = true;
    if (role_->get_active_id() != std::string(platformRole_.name())) role_->set_active_id(std::string(platformRole_.name()));
    role_->set_sensitive(!submitting_);
    facultyArea_->set_visible(!space_);
    if (faculty_->get_active() != platformFaculty_) faculty_->set_active(platformFaculty_);
    faculty_->set_sensitive(!submitting_);
    writing_ = false;
    if (platformFaculty_ && !space_) {
        DentalSchoolSelectorCompact::Params p;
        p.label = "Faculty Dental School";
        p.hintText = "Select the dental school where this user is faculty";
        p.initialSchool = platformSchool_;
        p.enabled = !submitting_;
        p.onSchoolSelected = [this](const DentalSchoolModel& school) { setPlatformFacultySchool(school); };
        if (!school_) {
            school_ = Gtk::make_managed<DentalSchoolSelectorCompact>(container_, std::move(p));
            a11y::setKey(*school_, "adminInvite.facultySchool");
            schoolSlot_->pack_start(*school_, Gtk::PACK_SHRINK);
            school_->show_all();
        } else {
            school_->set_sensitive(!submitting_);
        }
    } else if (school_) {
        schoolSlot_->remove(*school_);
        delete school_;
        school_ = nullptr;
    }
    message_->set_sensitive(!submitting_);
    if (messageError_) {
        messageErrorLine_->set_text(*messageError_);
        messageErrorLine_->show();
    } else {
        messageErrorLine_->hide();
    }

    // The submit row and the banners.
    const bool waitForSchool = awaitingSchool_ && facultyType;
    const std::string label = space_ ? "Send Invitation to " + space_->name : std::string("Send Invitation");
    sendLabel_->set_text(label);
    a11y::setName(*send_, submitting_ ? "Sending invitation" : label);
    sendLabel_->set_visible(!submitting_);
    sendSpinner_->set_visible(submitting_);
    if (submitting_)
        sendSpinner_->start();
    else
        sendSpinner_->stop();
    send_->set_sensitive(!submitting_ && !waitForSchool);
    cancel_->set_sensitive(!submitting_);
    awaiting_->set_visible(waitForSchool);
    if (result_) {
        resultText_->set_text(*result_);
        resultBox_->show();
    } else {
        resultBox_->hide();
    }
    if (error_) {
        errorText_->set_text(*error_);
        errorBox_->show();
    } else {
        errorBox_->hide();
    }
}

platform::Future<void> AdminInviteUserForm::submit() {
    if (submitting_) co_return;
    const bool valid = identity_->validate();
    if (!valid) {
        refresh();
        co_return;
    }
    if (space_ && !memberType_) {
        error_ = "Pick the role they'll have on " + space_->name + ".";
        result_.reset();
        refresh();
        co_return;
    }
    auto alive = lifetime_.token();
    submitting_ = true;
    error_.reset();
    messageError_.reset();
    result_.reset();
    refresh();
    const std::string address = identity_->values().email;
    const std::optional<std::string> member = memberOf(container_);
    bool sent = false;
    if (!space_) {
        auto sending = submitPlatformInvite(address);
        sent = co_await std::move(sending);
    } else {
        auto sending = submitSpaceInvite(*space_, address);
        sent = co_await std::move(sending);
    }
    if (!alive) co_return;
    submitting_ = false;
    if (memberOf(container_) != member) {
        // Another member signed in meanwhile: nothing of this one's shows.
        error_.reset();
        messageError_.reset();
        result_.reset();
        resetForm();
        refresh();
        co_return;
    }
    if (sent) resetForm();
    refresh();
}

platform::Future<bool> AdminInviteUserForm::submitPlatformInvite(std::string address) {
    const std::optional<std::string> application = platform::read(container_, quorvaneApplicationIdProvider);
    if (!application || application->empty()) {
        error_ = kMissingApplicationId;
        co_return false;
    }
    const InviteIdentityValues v = identity_->values();
    PlatformInviteRequest request;
    request.contextId = *application;
    request.email = address;
    request.role = std::string(platformRole_.name());
    request.firstName = filled(v.firstName);
    request.lastName = filled(v.lastName);
    request.preferredFirstName = filled(v.preferredFirstName);
    request.phone = filled(v.phone);
    request.jobPos = filled(v.position);
    request.npi = filled(v.npi);
    request.message = filled(messageText());
    if (platformFaculty_) request.facultyMember = true;
    if (platformFaculty_ && platformSchool_)
        request.facultyDentalSchool = std::map<std::string, std::string>{{"id", platformSchool_->id},
                                                                         {"name", platformSchool_->name}};
    auto alive = lifetime_.token();
    UserInvitation::State answer = UserInvitation::State::loading();
    try {
        // Held while the request runs: the notifier is released when unwatched.
        platform::ProviderSubscription hold =
            platform::listen(container_, userInvitationProvider, [](const auto*, const auto&) {});
        std::shared_ptr<UserInvitation> invitation = platform::notifier(container_, userInvitationProvider);
        auto sending = invitation->inviteUser(std::move(request));
        answer = co_await std::move(sending);
        hold.close();
    } catch (...) {
        answer = UserInvitation::State::error(std::current_exception());
    }
    if (!alive) co_return false;
    if (answer.hasError()) {
        const std::optional<PhiRefusal> refusal = PhiRefusal::fromVexoException(answer.error());
        if (refusal && refusal->isMessage() && !messageText().empty())
            messageError_ = refusal->message;
        else
            error_ = plainError(answer.error());
        co_return false;
    }
    const InviteResponse* response = answer.valueOrNull() && *answer.valueOrNull() ? &**answer.valueOrNull() : nullptr;
    if (response && response->success) {
        result_ = identity_->confirmationFor(address);
        co_return true;
    }
    error_ = response && response->message && !response->message->empty() ? *response->message
                                                                          : std::string(kAdminInviteNotSent);
    co_return false;
}

platform::Future<bool> AdminInviteUserForm::submitSpaceInvite(AdminSpaceModel space, std::string address) {
    const InviteIdentityValues v = identity_->values();
    const MemberTypeCopy type = *memberType_;
    const std::string personal = messageText();
    const std::string message =
        personal.empty() ? defaultInviteNote(v.firstName, type, text::trim(space.name)) : personal;
    AdminInviteSpaceInvitee invitee;
    invitee.firstName = v.firstName;
    invitee.lastName = v.lastName;
    invitee.preferredFirstName = v.preferredFirstName;
    invitee.phone = v.phone;
    invitee.position = v.position;
    invitee.memberType = type;
    invitee.licensedDentist = v.licensedDentist;
    invitee.facultyTitle = v.facultyTitle;
    invitee.department = v.facultyDepartment;
    invitee.credential = v.credential;
    invitee.specialty = v.specialty;
    invitee.facultySchool = facultySchool_;
    nlohmann::ordered_json metadata = adminInviteSpaceMetadata(invitee);
    const bool offDomain = inviteEmailDomainWarning(address, allowedDomains_).has_value();
    auto alive = lifetime_.token();
    std::optional<CreateSpaceInviteResult> result;
    std::exception_ptr failure;
    try {
        std::shared_ptr<CreateSpaceInviteAction> action = platform::notifier(container_, createSpaceInviteActionProvider);
        auto creating = action->create(address, message, std::move(metadata), filled(v.npi), access_, space.id);
        result = co_await std::move(creating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return false;
    if (failure) {
        const AdminInviteSpaceFailure shown = adminInviteSpaceFailure(failure, !personal.empty(), offDomain);
        messageError_ = shown.messageError;
        error_ = shown.banner;
        co_return false;
    }
    if (!result) {
        error_ = adminInviteSpaceFailureText(std::nullopt, offDomain);
        co_return false;
    }
    const AdminInviteSpaceOutcome outcome = adminInviteSpaceResultOutcome(address, result->alreadyExisted,
                                                                          result->emailSent,
                                                                          identity_->confirmationFor(address));
    if (outcome.made) {
        result_ = outcome.text;
        co_return true;
    }
    error_ = outcome.text;
    co_return false;
}

void AdminInviteUserForm::resetForm() {
    identity_->reset();
    writing_ = true;
    message_->setText("");
    writing_ = false;
    space_.reset();
    memberType_.reset();
    identity_->memberTypeChanged(std::nullopt);
    access_ = "member";
    platformRole_ = UserRole::user;
    platformRoleByHand_ = false;
    platformFaculty_ = false;
    platformSchool_.reset();
}

std::vector<std::pair<std::string, std::string>> userInvitationHelpSections() {
    return {
        {"How User Invitations Work",
         "1. Enter their NPI. We look it up and fill in the name, credential and specialty from the registry.\n"
         "2. No NPI? Choose \"Enter name manually\" and type what you know.\n"
         "3. Optionally pick a space. They join it the moment they accept, in the role you set.\n"
         "4. Set their initial platform role and add a note.\n"
         "5. They get an email with a secure link to finish setting up their account."},
        {"With a space, and without",
         "• Both ways, their sign-up form arrives with the name and phone already filled in.\n"
         "• With a space, the NPI is pre-filled on that form too, and they join the space in the role you set the "
         "moment they accept.\n"
         "• Without one, the invite is to Quorvane only and the NPI is not pre-filled on the form. It still lands on "
         "their profile when they accept."},
        {"User Roles",
         "• Administrator: Full platform access\n"
         "• Dentist: Licensed dental professional\n"
         "• Student: Dental student with limited access\n"
         "• User: Standard platform user"},
        {"Important Notes",
         "• Invitations expire 7 days after they are sent\n"
         "• One pending invitation per email address\n"
         "• You can resend invitations from the Invites list\n"
         "• Role can be changed after account creation"},
    };
}

UserInvitationPage::UserInvitationPage(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("admin-user-invitation-page");
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->get_style_context()->add_class("admin-invite-app-bar");
    auto* back = Gtk::make_managed<Gtk::Button>();
    back->set_image_from_icon_name("go-previous-symbolic");
    back->set_tooltip_text("Back");
    back->get_style_context()->add_class("flat");
    a11y::setName(*back, "Back");
    back->signal_clicked().connect([this] {
        if (platform::Router* router = platform::routerOf(*this); router && router->canPop()) router->pop();
    });
    back->signal_map().connect([this, back] {
        platform::Router* router = platform::routerOf(*this);
        back->set_visible(router && router->canPop());
    });
    bar->pack_start(*back, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>("Invite User");
    title->get_style_context()->add_class("admin-invite-app-bar-title");
    title->set_xalign(0);
    bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    help_ = Gtk::make_managed<Gtk::Button>();
    help_->set_image_from_icon_name("help-browser-symbolic");
    help_->set_tooltip_text("Help");
    help_->get_style_context()->add_class("flat");
    a11y::setKey(*help_, "adminInvite.help");
    a11y::setName(*help_, "Help");
    help_->signal_clicked().connect([this] { showHelpDialog(); });
    bar->pack_end(*help_, Gtk::PACK_SHRINK);
    pack_start(*bar, Gtk::PACK_SHRINK);
    form_ = Gtk::make_managed<AdminInviteUserForm>(container);
    pack_start(*form_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

void UserInvitationPage::showHelpDialog() {
    platform::showDialog<bool>(
        *this,
        [](std::shared_ptr<platform::DialogHandle<bool>> handle) -> Gtk::Widget* {
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
            column->set_name("admin-invite-help");
            column->set_border_width(16);
            auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* icon = Gtk::make_managed<MIcon>("help_outline", 22);
            a11y::exclude(*icon);
            head->pack_start(*icon, Gtk::PACK_SHRINK);
            head->pack_start(*inviteLabel("User Invitation Help", "admin-invite-card-title"), Gtk::PACK_SHRINK);
            column->pack_start(*head, Gtk::PACK_SHRINK);
            auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            scroller->set_propagate_natural_height(true);
            scroller->set_max_content_height(480);
            auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
            for (const auto& [heading, lines] : userInvitationHelpSections()) {
                body->pack_start(*inviteLabel(heading, "admin-invite-help-heading"), Gtk::PACK_SHRINK);
                body->pack_start(*inviteLabel(lines, nullptr), Gtk::PACK_SHRINK);
            }
            body->set_size_request(420, -1);
            scroller->add(*body);
            column->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
            auto* close = Gtk::make_managed<Gtk::Button>("Close");
            close->set_halign(Gtk::ALIGN_END);
            a11y::setKey(*close, "adminInvite.helpClose");
            close->signal_clicked().connect([handle] { handle->close(true); });
            column->pack_start(*close, Gtk::PACK_SHRINK);
            column->show_all();
            return column;
        },
        platform::DialogOptions{.title = "User Invitation Help"})
        .ignore();
}

Gtk::Widget* userInvitationRoute() {
    Gtk::Widget* gate = adminGatedPage(
        "invite users", [](platform::ProviderContainer& c) { return Gtk::make_managed<UserInvitationPage>(c); });
    gate->set_name("admin-user-invitation-gate");
    return gate;
}

}  // namespace quorvane

#include "app/views/organization/membership_form_sheet.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <memory>

#include "app/providers/organization/organization_by_id.h"
#include "app/utils/unicode_text.h"
#include "app/widgets/organization/organization_picker.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/state/providers.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

Gtk::Label* membershipFormLabel(const std::string& text, const char* styleClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_halign(Gtk::ALIGN_START);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (styleClass) l->get_style_context()->add_class(styleClass);
    return l;
}

void membershipFormEntry(Gtk::Box& into, Gtk::Entry& entry, const std::string& label, const std::string& hint,
                         const std::string& name) {
    auto* caption = membershipFormLabel(label);
    into.pack_start(*caption, Gtk::PACK_SHRINK);
    entry.set_name(name);
    entry.set_placeholder_text(hint);
    a11y::setName(entry, label);
    into.pack_start(entry, Gtk::PACK_SHRINK);
}

}  // namespace

std::vector<OrganizationRoleType> membershipFormRoles(std::optional<OrganizationType> type) {
    if (!type) {
        using R = OrganizationRoleType;
        return {R::owner,    R::partner,  R::admin,   R::programDirector, R::faculty, R::associate, R::locumTenens,
                R::researcher, R::resident, R::student, R::member,          R::alumni,  R::guest};
    }
    switch (*type) {
        case OrganizationType::dentalSchool: return OrganizationRoleType::dentalSchoolRoles();
        case OrganizationType::residencyProgram: return OrganizationRoleType::residencyProgramRoles();
        case OrganizationType::dso: return OrganizationRoleType::dsoRoles();
        default: return OrganizationRoleType::practiceRoles();
    }
}

OrganizationRoleType membershipRoleAfterPicking(OrganizationRoleType current, OrganizationType type) {
    const std::vector<OrganizationRoleType> offered = membershipFormRoles(type);
    if (offered.empty() || std::find(offered.begin(), offered.end(), current) != offered.end()) return current;
    return offered.front();
}

MembershipFormDraft MembershipFormDraft::of(const OrganizationMembershipModel& m) {
    MembershipFormDraft d;
    d.organizationId = m.organizationId;
    d.role = m.roleType;
    d.title = m.title.value_or("");
    d.department = m.department.value_or("");
    d.isPrimary = m.isPrimary;
    return d;
}

std::optional<MembershipFormResult> membershipFormResult(const MembershipFormDraft& draft) {
    if (!draft.organizationId || draft.organizationId->empty()) return std::nullopt;
    MembershipFormResult r;
    r.organizationId = *draft.organizationId;
    r.roleType = draft.role;
    const std::string title = text::trim(draft.title);
    const std::string department = text::trim(draft.department);
    if (!title.empty()) r.title = title;
    r.clearTitle = title.empty();
    if (!department.empty()) r.department = department;
    r.clearDepartment = department.empty();
    r.isPrimary = draft.isPrimary;
    r.draft = draft;
    return r;
}

MembershipFormSheet::MembershipFormSheet(platform::ProviderContainer& container,
                                         std::optional<OrganizationMembershipModel> editing, MembershipFormDraft draft,
                                         std::function<void(std::optional<MembershipFormResult>)> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), container_(container), editing_(std::move(editing)),
      draft_(std::move(draft)), close_(std::move(close)) {
    set_name("membership-form-sheet");
    set_margin_start(24);
    set_margin_end(24);
    set_margin_bottom(24);
    auto* heading = membershipFormLabel(editing_ ? "Edit Affiliation" : "Add Affiliation", "org-picker-title");
    heading->set_halign(Gtk::ALIGN_CENTER);
    a11y::setRole(*heading, ATK_ROLE_HEADING);
    pack_start(*heading, Gtk::PACK_SHRINK);
    pack_start(organizationSlot_, Gtk::PACK_SHRINK);

    pack_start(*membershipFormLabel("Role"), Gtk::PACK_SHRINK);
    roles_.set_name("membership-form-role");
    a11y::setName(roles_, "Role");
    auto alive = lifetime_.token();
    roles_.signal_changed().connect([this, alive] {
        if (!alive || filling_) return;
        const int at = roles_.get_active_row_number();
        if (at >= 0 && static_cast<std::size_t>(at) < listed_.size()) draft_.role = listed_[static_cast<std::size_t>(at)];
    });
    pack_start(roles_, Gtk::PACK_SHRINK);

    membershipFormEntry(*this, title_, "Title (Optional)", "e.g., Associate Professor, Lead Endodontist",
                        "membership-form-title");
    title_.set_text(draft_.title);
    title_.signal_changed().connect([this, alive] {
        if (alive) draft_.title = title_.get_text();
    });
    membershipFormEntry(*this, department_, "Department (Optional)", "e.g., Endodontics, General Dentistry",
                        "membership-form-department");
    department_.set_text(draft_.department);
    department_.signal_changed().connect([this, alive] {
        if (alive) draft_.department = department_.get_text();
    });

    auto* primaryRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* primaryTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    primaryTexts->pack_start(*membershipFormLabel("Set as Primary"), Gtk::PACK_SHRINK);
    primaryTexts->pack_start(*membershipFormLabel("Display this affiliation prominently on your profile", "dim-label"),
                             Gtk::PACK_SHRINK);
    primaryRow->pack_start(*primaryTexts, Gtk::PACK_EXPAND_WIDGET);
    primary_.set_name("membership-form-primary");
    primary_.set_valign(Gtk::ALIGN_CENTER);
    primary_.set_active(draft_.isPrimary);
    a11y::setName(primary_, "Set as Primary");
    primary_.property_active().signal_changed().connect([this, alive] {
        if (alive) draft_.isPrimary = primary_.get_active();
    });
    primaryRow->pack_start(primary_, Gtk::PACK_SHRINK);
    pack_start(*primaryRow, Gtk::PACK_SHRINK);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    buttons->set_homogeneous(true);
    cancel_.set_label("Cancel");
    cancel_.set_name("membership-form-cancel");
    cancel_.signal_clicked().connect([this, alive] {
        if (alive && close_) close_(std::nullopt);
    });
    submit_.set_label(editing_ ? "Save" : "Add");
    submit_.set_name("membership-form-submit");
    submit_.get_style_context()->add_class("suggested-action");
    submit_.signal_clicked().connect([this, alive] {
        if (!alive) return;
        std::optional<MembershipFormResult> result = membershipFormResult(draft_);
        if (result && close_) close_(std::move(result));
    });
    buttons->pack_start(cancel_, Gtk::PACK_EXPAND_WIDGET);
    buttons->pack_start(submit_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*buttons, Gtk::PACK_SHRINK);

    buildPicker();
    fillRoles();
    show_all();
}

MembershipFormSheet::~MembershipFormSheet() { lifetime_.end(); }

std::vector<OrganizationRoleType> MembershipFormSheet::offeredRoles() const { return membershipFormRoles(type_); }

void MembershipFormSheet::buildPicker() {
    for (Gtk::Widget* child : organizationSlot_.get_children()) {
        organizationSlot_.remove(*child);
        delete child;
    }
    picker_ = nullptr;
    fixedName_ = nullptr;
    auto alive = lifetime_.token();
    if (editing_) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        box->get_style_context()->add_class("org-picker-field");
        auto* icon = Gtk::make_managed<MIcon>("business", 20);
        a11y::exclude(*icon);
        box->pack_start(*icon, Gtk::PACK_SHRINK);
        fixedName_ = membershipFormLabel("Organization");
        fixedName_->set_name("membership-form-organization");
        box->pack_start(*fixedName_, Gtk::PACK_EXPAND_WIDGET);
        organizationSlot_.pack_start(*box, Gtk::PACK_SHRINK);
    } else {
        picker_ = Gtk::make_managed<OrganizationPicker>(
            container_, OrganizationPicker::Params{.selectedOrganizationId = draft_.organizationId,
                                                   .onChanged =
                                                       [this, alive](std::optional<OrganizationModel> o) {
                                                           if (!alive) return;
                                                           // Not from inside the old picker's own handler.
                                                           Glib::signal_idle().connect_once([this, alive, o] {
                                                               if (alive) picked(o);
                                                           });
                                                       },
                                                   .label = "Organization",
                                                   .hint = "Select an organization"});
        organizationSlot_.pack_start(*picker_, Gtk::PACK_SHRINK);
    }
    organizationSlot_.show_all();
    submit_.set_sensitive(draft_.organizationId.has_value());
    watchOrganization();
}

void MembershipFormSheet::watchOrganization() {
    type_.reset();
    if (!draft_.organizationId) return;
    auto alive = lifetime_.token();
    const std::string id = *draft_.organizationId;
    auto subscription = platform::listen(
        container_, organizationByIdProvider(id),
        [this, alive, id](const auto*, const platform::AsyncValue<std::optional<OrganizationModel>>& v) {
            if (!alive || draft_.organizationId != id) return;
            const std::optional<OrganizationModel> o = v.isLoading() ? std::nullopt : organizationOrNone(v);
            type_ = o ? std::optional<OrganizationType>(o->organizationType) : std::nullopt;
            if (fixedName_) fixedName_->set_text(o ? o->name : "Organization");
            fillRoles();
        },
        true);
    platform::ProviderBinding::keep(*this, std::move(subscription));
}

void MembershipFormSheet::picked(std::optional<OrganizationModel> organization) {
    if (organization) {
        draft_.organizationId = organization->id;
        draft_.role = membershipRoleAfterPicking(draft_.role, organization->organizationType);
    } else {
        draft_.organizationId.reset();
    }
    buildPicker();
    if (organization) type_ = organization->organizationType;
    fillRoles();
}

void MembershipFormSheet::fillRoles() {
    filling_ = true;
    roles_.remove_all();
    listed_ = offeredRoles();
    // A role the type does not offer stays the value until another is picked.
    if (std::find(listed_.begin(), listed_.end(), draft_.role) == listed_.end()) listed_.push_back(draft_.role);
    for (OrganizationRoleType r : listed_) roles_.append(std::string(r.label()));
    const auto at = std::find(listed_.begin(), listed_.end(), draft_.role) - listed_.begin();
    roles_.set_active(static_cast<int>(at));
    filling_ = false;
}

platform::Future<std::optional<MembershipFormResult>> MembershipFormSheet::show(
    Gtk::Widget& context, platform::ProviderContainer& container, std::optional<OrganizationMembershipModel> editing,
    std::optional<MembershipFormDraft> draft, std::function<void(std::function<void()>)> onShown) {
    MembershipFormDraft start = draft ? *draft : editing ? MembershipFormDraft::of(*editing) : MembershipFormDraft{};
    platform::DraggableSheetOptions options;
    options.title = editing ? "Edit Affiliation" : "Add Affiliation";
    options.snaps.initial = 0.9;
    options.snaps.lowest = 0.5;
    options.snaps.highest = 0.95;
    auto pending = platform::showDraggableSheet<MembershipFormResult>(
        context,
        [&container, editing, start, &onShown](
            std::shared_ptr<platform::SheetHandle<MembershipFormResult>> handle) -> Gtk::Widget* {
            std::weak_ptr<platform::SheetHandle<MembershipFormResult>> weak = handle;
            if (onShown)
                onShown([weak] {
                    if (auto h = weak.lock()) h->dismiss();
                });
            return Gtk::make_managed<MembershipFormSheet>(container, editing, start,
                                                          [weak](std::optional<MembershipFormResult> r) {
                                                              auto h = weak.lock();
                                                              if (!h) return;
                                                              if (r) h->close(std::move(*r));
                                                              else h->dismiss();
                                                          });
        },
        options);
    auto closed = co_await std::move(pending);
    co_return closed;
}

}  // namespace quorvane

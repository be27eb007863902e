#include "app/views/profile/view/profile_page/profile_header.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/label.h>

#include "app/api/endpoints.h"
#include "app/config/router/records/network.h"
#include "app/core/errors/snack_bar_messenger.h"
#include "app/providers/cases/case_lists.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/location/location_repository_provider.h"
#include "app/utils/credentials.h"
#include "app/utils/text_formatter.h"
#include "app/views/location/location_controller.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/views/profile/components/profile_actions_view.h"
#include "app/views/profile/providers/credentials_provider.h"
#include "app/views/profile/providers/profile_seams.h"
#include "app/views/profile/view/profile_page/profile_dialogs.h"
#include "app/views/profile/view/profile_page/profile_memberships.h"
#include "app/views/profile/widgets/education_badges.h"
#include "app/views/profile/widgets/education_text.h"
#include "app/views/profile/widgets/specialty_pills.h"
#include "app/views/referral/profile_referral_section.h"
#include "app/views/shared/images/cached_image.h"
#include "app/views/shared/providers/membership_providers.h"
#include "app/views/shared/user/credential_pills.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/base/ascii.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

// Makes `child` open the network roster: "See people from <label>".
Gtk::Button* headerNetworkTappable(const std::string& label, Gtk::Widget* child, std::function<void()> onTap) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_relief(Gtk::RELIEF_NONE);
    b->get_style_context()->add_class("profile-network-tappable");
    b->set_size_request(-1, 48);
    b->add(*child);
    b->set_tooltip_text("See people from " + label);
    a11y::setName(*b, "See people from " + label);
    b->signal_clicked().connect(std::move(onTap));
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------

ProfileHandleRow::ProfileHandleRow(const UserModel& member) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
    set_name("profile-handle-row");
    const std::string handle = member.handle.value_or("");
    if (handle.empty()) {
        set_no_show_all(true);
        hide();
        return;
    }
    auto* text = Gtk::make_managed<Gtk::Label>("@" + handle);
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    text->set_xalign(0);
    text->get_style_context()->add_class("dim-label");
    text->set_name("profile-handle");
    pack_start(*text, Gtk::PACK_SHRINK);
    copy_ = Gtk::make_managed<Gtk::Button>();
    copy_->set_relief(Gtk::RELIEF_NONE);
    copy_->add(*Gtk::make_managed<MIcon>("link", 16));
    copy_->set_tooltip_text("Copy profile link");
    a11y::setKey(*copy_, "profile_copy_handle_link");
    a11y::setName(*copy_, "Copy profile link");
    auto alive = lifetime_.token();
    copy_->signal_clicked().connect([this, alive, handle] {
        if (!alive) return;
        auto copied = copyToClipboard(*this, Endpoints::publicProfileLink(handle));
        copied.then([this, alive](bool ok) {
                  if (!ok || !alive || !get_mapped()) return;
                  WidgetSnackBarContext snack(*this);
                  SnackBarMessenger::showSuccess(snack, "Profile link copied", std::chrono::seconds(4));
              })
            .ignore();
    });
    pack_start(*copy_, Gtk::PACK_SHRINK);
}

// ---------------------------------------------------------------------------

ProfileStatChip::ProfileStatChip(std::string value, std::string label, std::function<void()> onTap,
                                 std::optional<std::string> tooltip) {
    set_relief(Gtk::RELIEF_NONE);
    set_name("profile-stat-" + label);
    get_style_context()->add_class("profile-stat-chip");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* v = Gtk::make_managed<Gtk::Label>();
    v->set_markup("<span size='large' weight='700'>" + Glib::Markup::escape_text(value) + "</span>");
    v->get_style_context()->add_class("accent-text");
    column->pack_start(*v, Gtk::PACK_SHRINK);
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_markup("<span size='small' weight='500'>" + Glib::Markup::escape_text(label) + "</span>");
    l->get_style_context()->add_class("dim-label");
    column->pack_start(*l, Gtk::PACK_SHRINK);
    add(*column);
    a11y::setName(*this, value + " " + label + ". Tap to view list.");
    if (tooltip) set_tooltip_text(*tooltip);
    signal_clicked().connect(std::move(onTap));
}

// ---------------------------------------------------------------------------

ProfileHeader::ProfileHeader(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), params_(std::move(params)) {
    set_name("profile-header");
    set_hexpand(true);
    build();
}

ProfileHeader::~ProfileHeader() {
    lifetime_.end();
    organizationWatch_.close();
}

std::string ProfileHeader::nameText() const { return name_ ? name_->get_text() : ""; }

std::vector<std::string> ProfileHeader::statLabels() const {
    std::vector<std::string> out;
    if (!stats_) return out;
    for (Gtk::Widget* w : stats_->get_children()) out.push_back(w->get_name());
    return out;
}

std::optional<std::string> ProfileHeader::headlineOrganization() const {
    const UserModel& m = params_.user;
    const JobPosition position = m.jobPosition();
    const std::string school = platform::asciiTrim(m.dentalSchool.value_or(""));
    if (position == JobPosition::dentalStudent) {
        if (school.empty()) return std::nullopt;
        return school;
    }
    if (position == JobPosition::dentalResident) {
        const auto program = ResidencyProgram::fromJson(m.residencyProgram);
        if (program && *program != ResidencyProgram::other) return residencyBadgeText(*program);
        if (school.empty()) return std::nullopt;
        return school;
    }
    if (membershipOrganization_) return membershipOrganization_;
    // No membership names one (or they are not read yet): the practice name.
    const std::string practice = platform::asciiTrim(m.practiceName.value_or(""));
    if (practice.empty()) return std::nullopt;
    return TextFormatter::formatNPIText(std::optional<std::string>(practice), TextFieldType::businessName).value_or(practice);
}

void ProfileHeader::watchMembershipOrganization(const std::optional<std::string>& organizationId) {
    if (organizationId == membershipOrganizationId_) return;
    membershipOrganizationId_ = organizationId;
    organizationWatch_.close();
    organizationWatch_ = {};
    auto alive = lifetime_.token();
    auto apply = [this, alive](const platform::AsyncValue<std::optional<OrganizationModel>>& detail) {
        if (!alive) return;
        std::optional<std::string> name;
        if (const auto* org = detail.valueOrNull(); org && *org) {
            const std::string trimmed = platform::asciiTrim((*org)->name);
            if (!trimmed.empty()) name = trimmed;
        }
        if (name == membershipOrganization_) return;
        membershipOrganization_ = name;
        rebuildHeadline();
    };
    if (!organizationId) {
        apply(platform::AsyncValue<std::optional<OrganizationModel>>::data(std::nullopt));
        return;
    }
    const auto provider = organizationDetailProvider(*organizationId);
    organizationWatch_ =
        platform::listen(container_, provider, [apply](const auto*, const auto& next) { apply(next); });
    apply(platform::read(container_, provider));
}

void ProfileHeader::build() {
    const UserModel& m = params_.user;
    const std::string memberId = m.id.value_or("");
    auto alive = lifetime_.token();

    avatarRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 24);
    CachedImageParams avatar = memberAvatarParams(m, 44);
    auto* image = Gtk::make_managed<CachedImage>(avatar);
    image->set_valign(Gtk::ALIGN_START);
    avatarRow_->pack_start(*image, Gtk::PACK_SHRINK);
    topColumn_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    topColumn_->set_hexpand(true);
    avatarRow_->pack_start(*topColumn_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*avatarRow_, Gtk::PACK_SHRINK);
    lowerBelow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*lowerBelow_, Gtk::PACK_SHRINK);

    // Name row.
    auto* nameRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    std::string name = m.credential ? m.displayNameWithCredential()
                                    : nameWithCredential(m.displayName(), params_.credentialsDisplay);
    name_ = Gtk::make_managed<Gtk::Label>();
    name_->set_markup("<span size='x-large' weight='700'>" + Glib::Markup::escape_text(name) + "</span>");
    name_->set_ellipsize(Pango::ELLIPSIZE_END);
    name_->set_xalign(0);
    name_->set_name("profile-name");
    a11y::setRole(*name_, ATK_ROLE_HEADING);
    nameRow->pack_start(*name_, Gtk::PACK_SHRINK);
    if (m.hasVerifiedNpi()) {
        auto* mark = Gtk::make_managed<MIcon>("verified", 20);
        mark->get_style_context()->add_class("accent-text");
        mark->set_tooltip_text("NPI Verified");
        a11y::setName(*mark, "NPI Verified");
        nameRow->pack_start(*mark, Gtk::PACK_SHRINK);
    }
    topColumn_->pack_start(*nameRow, Gtk::PACK_SHRINK);
    topColumn_->pack_start(*Gtk::make_managed<ProfileHandleRow>(m), Gtk::PACK_SHRINK);

    headline_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    headline_->set_name("profile_headline");
    topColumn_->pack_start(*headline_, Gtk::PACK_SHRINK);

    if (m.licensedDentist.value_or(false) || m.isQuorvaneTeam.value_or(false)) {
        topColumn_->pack_start(*Gtk::make_managed<CredentialPills>(CredentialPills::Params{
                                   .licensedDentist = m.licensedDentist.value_or(false),
                                   .quorvaneTeam = m.isQuorvaneTeam.value_or(false)}),
                               Gtk::PACK_SHRINK);
    }

    if (!m.secondarySpecialties.empty() || !SpecialtyPills::registryPillsFor(m).empty())
        topColumn_->pack_start(*SpecialtyPills::forUser(m), Gtk::PACK_SHRINK);

    stats_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    stats_->set_homogeneous(true);
    stats_->set_margin_top(12);
    stats_->set_name("profile-stats");
    topColumn_->pack_start(*stats_, Gtk::PACK_SHRINK);

    // What moves below the avatar on a narrow header.
    lower_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    lower_->set_name("profile-header-lower");
    auto* positions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    positions->set_name("profile-position-rows");
    auto* positionRows = Gtk::make_managed<ProfilePositionRows>(container_, m, params_.isPreview);
    positionRows->set_halign(Gtk::ALIGN_START);
    positions->pack_start(*positionRows, Gtk::PACK_SHRINK);
    lower_->pack_start(*positions, Gtk::PACK_SHRINK);
    // The viewer's own credentials give the degree on the own profile only.
    std::vector<CredentialModel> credentials;
    const auto signedIn = platform::read(container_, currentUserIdProvider);
    if (!params_.uid || (signedIn && *params_.uid == *signedIn)) {
        const auto held = platform::read(container_, credentialsProvider);
        if (const auto* list = held.valueOrNull()) credentials = *list;
    }
    auto* badges = Gtk::make_managed<EducationBadges>(
        m, credentials,
        [this, alive, m] {
            platform::Router* r = alive ? platform::routerOf(*this) : nullptr;
            if (!r) return;
            std::optional<int> year;
            if (m.graduationYear) year = static_cast<int>(*m.graduationYear);
            pushNetworkRoster(*r, NetworkQuery::school(m.dentalSchoolId.value_or(""), m.dentalSchool, year)).ignore();
        },
        [this, alive](ResidencyProgram program, std::optional<std::int64_t> year) {
            platform::Router* r = alive ? platform::routerOf(*this) : nullptr;
            if (!r) return;
            std::optional<int> classYear;
            if (year) classYear = static_cast<int>(*year);
            pushNetworkRoster(*r, NetworkQuery::residency(program, classYear)).ignore();
        });
    lower_->pack_start(*badges, Gtk::PACK_SHRINK);
    const UserModel* viewer = params_.currentUser ? &*params_.currentUser : nullptr;
    const bool viewerIsMember = viewer && viewer->id == m.id;
    if (!params_.isOwnProfile && viewer && !viewerIsMember)
        if (const auto line = platform::read(container_, sharedTrainingLineProvider))
            if (Gtk::Widget* shown = line(*viewer, m)) lower_->pack_start(*shown, Gtk::PACK_SHRINK);
    if (!params_.isPreview && (params_.isOwnProfile || viewerIsMember))
        if (const auto prompt = platform::read(container_, networkDiscoveryPromptCardProvider))
            if (Gtk::Widget* shown = prompt(container_, viewer ? *viewer : m)) lower_->pack_start(*shown, Gtk::PACK_SHRINK);
    if (params_.isPreview) {
        previewActions_ = Gtk::make_managed<ProfilePreviewActionsMock>();
        previewActions_->set_margin_top(12);
        lower_->pack_start(*previewActions_, Gtk::PACK_SHRINK);
    } else if (!params_.isOwnProfile && params_.currentUser) {
        actions_ = Gtk::make_managed<ProfileActionsView>(container_, m, params_.currentUser, true);
        actions_->set_margin_top(12);
        lower_->pack_start(*actions_, Gtk::PACK_SHRINK);
        if (m.id && !m.id->empty())
            lower_->pack_start(*Gtk::make_managed<ProfileReferralSection>(container_, *m.id, m.displayName()),
                               Gtk::PACK_SHRINK);
    }
    topColumn_->pack_start(*lower_, Gtk::PACK_SHRINK);
    arranged_ = false;

    // What the headline and the figures read; none yet counts as empty.
    if (!memberId.empty()) {
        platform::ProviderBinding::watch(*this, container_, publishedCasesByUserProvider(memberId),
                                         [this, alive](const CaseList& cases) {
                                             if (!alive) return;
                                             const auto* list = cases.valueOrNull();
                                             const std::size_t n = list ? list->size() : 0;
                                             if (n == published_ && stats_ && !stats_->get_children().empty()) return;
                                             published_ = n;
                                             rebuildStats();
                                         });
        const JobPosition position = m.jobPosition();
        if (position != JobPosition::dentalStudent && position != JobPosition::dentalResident)
            platform::ProviderBinding::watch(
                *this, container_, userMembershipsGroupedProvider(memberId),
                [this, alive](const platform::AsyncValue<std::vector<OrganizationMembershipGroup>>& groups) {
                    if (!alive) return;
                    std::optional<std::string> organizationId;
                    if (const auto* list = groups.valueOrNull())
                        if (auto chosen = profileHeadlineMembership(*list)) organizationId = chosen->organizationId;
                    watchMembershipOrganization(organizationId);
                });
        const bool own = params_.currentUser && params_.currentUser->id == m.id;
        if (own) {
            platform::ProviderBinding::watch(
                *this, container_, locationControllerProvider,
                [this, alive](const platform::AsyncValue<LocationState>& state) {
                    if (!alive) return;
                    static const std::vector<UserLocationModel> none;
                    const LocationState* s = state.valueOrNull();
                    place_ = profileHeaderPlace(params_.user, true, s ? s->userLocations : none,
                                                s ? s->primaryLocation : std::nullopt, nullptr);
                    rebuildHeadline();
                });
        } else {
            platform::ProviderBinding::watch(*this, container_, publicLocationsByUserIdProvider(memberId),
                                             [this, alive](const platform::AsyncValue<UserLocationList>& list) {
                                                 if (!alive) return;
                                                 static const std::vector<UserLocationModel> none;
                                                 place_ = profileHeaderPlace(params_.user, false, none, std::nullopt,
                                                                             list.valueOrNull());
                                                 rebuildHeadline();
                                             });
        }
    }
    if (headlineParts_.empty()) rebuildHeadline();
    if (stats_->get_children().empty()) rebuildStats();
}

void ProfileHeader::rebuildHeadline() {
    for (Gtk::Widget* w : headline_->get_children()) headline_->remove(*w);
    const UserModel& m = params_.user;
    const std::optional<std::string> position = m.shownPositionLabel();
    const std::optional<JobPosition> specialty =
        m.displaySpecialty ? m.displaySpecialty : std::optional<JobPosition>(m.jobPosition());
    headlineParts_ = profileHeadlineParts(headlineOrganization(), place_.label, position);
    const std::string positionPart = platform::asciiTrim(position.value_or(""));
    const std::string placePart = platform::asciiTrim(place_.label.value_or(""));
    const std::string city = platform::asciiTrim(place_.city.value_or(""));
    const std::string state = platform::asciiTrim(place_.state.value_or(""));
    platform::Router* router = platform::routerOf(*this);
    // Each part with its marker and separator is one piece; a narrow
    // header cuts the pieces rather than growing wider.
    auto* flow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    for (std::size_t i = 0; i < headlineParts_.size(); ++i) {
        auto* piece = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        piece->set_valign(Gtk::ALIGN_CENTER);
        const std::string& part = headlineParts_[i];
        const bool isPosition = !positionPart.empty() && part == positionPart;
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_line_wrap(true);
        label->set_lines(2);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_xalign(0);
        if (isPosition) label->set_markup("<span weight='600'>" + Glib::Markup::escape_text(part) + "</span>");
        else {
            label->set_text(part);
            label->get_style_context()->add_class("dim-label");
        }
        std::function<void()> open;
        if (isPosition && specialty && NetworkQuery::isSpecialtyCohort(*specialty)) {
            NetworkQuery q = NetworkQuery::specialty(*specialty);
            open = [router, q] {
                if (router) pushNetworkRoster(*router, q).ignore();
            };
        } else if (!isPosition && part == placePart && !city.empty() && !state.empty()) {
            NetworkQuery q = NetworkQuery::city(city, state);
            open = [router, q] {
                if (router) pushNetworkRoster(*router, q).ignore();
            };
        }
        Gtk::Widget* shown = label;
        if (open) shown = headerNetworkTappable(part, label, open);
        piece->pack_start(*shown, Gtk::PACK_SHRINK);
        if (isPosition && m.displaySpecialty && !m.displaySpecialtyVerified) {
            auto* marker = Gtk::make_managed<Gtk::Label>();
            marker->set_markup("<span size='small' style='italic'>Self-reported</span>");
            marker->get_style_context()->add_class("dim-label");
            marker->set_name("profileHeader.specialtySelfReported");
            marker->set_margin_start(6);
            piece->pack_start(*marker, Gtk::PACK_SHRINK);
        }
        if (i + 1 < headlineParts_.size()) {
            auto* sep = Gtk::make_managed<Gtk::Label>(kProfileHeadlineSeparator);
            sep->get_style_context()->add_class("dim-label");
            a11y::exclude(*sep);
            piece->pack_start(*sep, Gtk::PACK_SHRINK);
        }
        flow->pack_start(*piece, Gtk::PACK_SHRINK);
    }
    headline_->pack_start(*flow, Gtk::PACK_EXPAND_WIDGET);
    headline_->show_all();
}

void ProfileHeader::rebuildStats() {
    for (Gtk::Widget* w : stats_->get_children()) stats_->remove(*w);
    auto alive = lifetime_.token();
    const std::size_t published = published_;
    stats_->pack_start(*Gtk::make_managed<ProfileStatChip>(
                           std::to_string(published), "Published",
                           [this, alive, published] {
                               if (alive) showProfileCasesInfoDialog(*this, published);
                           },
                           std::string("Total published cases.\nThe Cases tab shows featured cases only.")),
                       Gtk::PACK_EXPAND_WIDGET);
    if (params_.isOwnProfile) {
        auto followers = params_.followers;
        auto following = params_.following;
        stats_->pack_start(*Gtk::make_managed<ProfileStatChip>(std::to_string(followers.size()), "Followers",
                                                               [this, alive, followers] {
                                                                   if (alive) showProfileFollowersDialog(*this, followers);
                                                               }),
                           Gtk::PACK_EXPAND_WIDGET);
        stats_->pack_start(*Gtk::make_managed<ProfileStatChip>(std::to_string(following.size()), "Following",
                                                               [this, alive, following] {
                                                                   if (alive) showProfileFollowingDialog(*this, following);
                                                               }),
                           Gtk::PACK_EXPAND_WIDGET);
    }
    stats_->show_all();
}

void ProfileHeader::arrange(bool wide) {
    if (arranged_ && wide == wide_) return;
    arranged_ = true;
    wide_ = wide;
    Gtk::Box* target = wide ? topColumn_ : lowerBelow_;
    if (lower_->get_parent() == target) return;
    lower_->reference();
    if (auto* parent = dynamic_cast<Gtk::Container*>(lower_->get_parent())) parent->remove(*lower_);
    target->pack_start(*lower_, Gtk::PACK_SHRINK);
    lower_->unreference();
    avatarRow_->set_spacing(wide ? 24 : 16);
    lowerBelow_->set_visible(!wide);
    lower_->show();
}

void ProfileHeader::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const bool wide = wideAt(allocation.get_width());
    if (arranged_ && wide == wide_) return;
    // Moving rows asks for a new layout; not from inside this one.
    auto alive = lifetime_.token();
    Glib::signal_idle().connect_once([this, alive, wide] {
        if (alive) arrange(wide);
    });
}

}  // namespace quorvane

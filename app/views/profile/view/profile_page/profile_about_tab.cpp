#include "app/views/profile/view/profile_page/profile_about_tab.h"

#include <glibmm/markup.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <chrono>

#include "app/core/errors/snack_bar_messenger.h"
#include "app/models/enums/connection_status.h"
#include "app/models/enums/dental_interest.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/location/location_repository_provider.h"
#include "app/views/location/location_controller.h"
#include "app/views/profile/providers/profile_contact_provider.h"
#include "app/views/profile/view/profile_page/profile_credential_row.h"
#include "app/views/profile/view/profile_page/profile_memberships.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/profile/widgets/education_text.h"
#include "app/views/shared/providers/membership_providers.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/copy_to_clipboard.h"
#include "app/widgets/shared/widget_snack_bar_context.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

void profileClear(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
}

}  // namespace

ProfileSectionCard::ProfileSectionCard(const std::string& title, Gtk::Widget* child)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    set_hexpand(true);
    pack_start(*profileHeading(title), Gtk::PACK_SHRINK);
    if (child) pack_start(*child, Gtk::PACK_SHRINK);
}

ProfileFactsHeading::ProfileFactsHeading(const std::string& title) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    Gtk::Label* heading = profileHeading(title);
    heading->set_margin_bottom(8);
    pack_start(*heading, Gtk::PACK_SHRINK);
}

ProfileBioSection::ProfileBioSection(const UserModel& user, bool bioExpanded, std::function<void()> onToggleBio)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("profile-bio");
    const std::string bio = user.bio.value_or("");
    const ProfileBioText collapsed = profileBioShown(bio);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    text_ = profileLabel(bioExpanded ? bio : collapsed.text, "body-large");
    text_->set_selectable(true);
    // A line height of 1.5.
    text_->set_markup("<span line_height='1.5'>" + Glib::Markup::escape_text(bioExpanded ? bio : collapsed.text) +
                      "</span>");
    column->pack_start(*text_, Gtk::PACK_SHRINK);
    if (collapsed.cut) {
        toggle_ = Gtk::make_managed<Gtk::Button>(bioExpanded ? "Show less" : "Read more");
        toggle_->set_relief(Gtk::RELIEF_NONE);
        toggle_->set_halign(Gtk::ALIGN_START);
        profileAddClass(*toggle_, "pf-link");
        a11y::setKey(*toggle_, "profile-bio-toggle");
        toggle_->signal_clicked().connect([onToggleBio] {
            if (onToggleBio) onToggleBio();
        });
        column->pack_start(*toggle_, Gtk::PACK_SHRINK);
    }
    pack_start(*Gtk::make_managed<ProfileSectionCard>("About", column), Gtk::PACK_SHRINK);
}

std::string ProfileBioSection::shownText() const { return text_ ? std::string(text_->get_text()) : std::string(); }

ProfileInterestsSection::ProfileInterestsSection(const UserModel& user) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("profile-interests");
    auto* chips = Gtk::make_managed<Gtk::FlowBox>();
    chips->set_selection_mode(Gtk::SELECTION_NONE);
    chips->set_row_spacing(8);
    chips->set_column_spacing(8);
    chips->set_homogeneous(false);
    chips->set_max_children_per_line(30);
    for (const auto& entry : user.interests.value_or(std::vector<std::string>{})) {
        auto* chip = profileLabel(std::string(DentalInterest::fromJson(entry).label()), "chip");
        chip->set_line_wrap(false);
        chips->add(*chip);
    }
    pack_start(*Gtk::make_managed<ProfileSectionCard>("Interests", chips), Gtk::PACK_SHRINK);
}

ProfileContactRow::ProfileContactRow(const std::string& label, const std::string& value, Gtk::Widget* trailing)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    ensureProfileSectionStyles();
    profileAddClass(*this, "pf-contact-row");
    set_size_request(-1, 48);
    auto* caption = profileLabel(label, "muted");
    caption->set_size_request(72, -1);
    caption->set_line_wrap(false);
    pack_start(*caption, Gtk::PACK_SHRINK);
    value_ = profileLabel(value);
    value_->set_margin_top(12);
    value_->set_margin_bottom(12);
    value_->set_selectable(true);
    pack_start(*value_, Gtk::PACK_EXPAND_WIDGET);
    setTrailing(trailing);
    a11y::setName(*value_, label + ": " + value);
}

void ProfileContactRow::setTrailing(Gtk::Widget* trailing) {
    if (!trailing) return;
    trailing->set_valign(Gtk::ALIGN_CENTER);
    pack_end(*trailing, Gtk::PACK_SHRINK);
}

void ProfileContactRow::setValue(const std::string& value) {
    value_->set_text(value);
    a11y::setName(*value_, value);
}

std::string ProfileContactRow::value() const { return value_->get_text(); }

ProfileCopyableInfoRow::ProfileCopyableInfoRow(const std::string& label, const std::string& value,
                                               const std::string& copyNoun)
    : ProfileContactRow(label, value) {
    copy_ = Gtk::make_managed<Gtk::Button>();
    copy_->set_relief(Gtk::RELIEF_NONE);
    auto* icon = Gtk::make_managed<MIcon>("content_copy", 18);
    profileAddClass(*icon, "pf-icon-muted");
    copy_->add(*icon);
    copy_->set_tooltip_text("Copy " + copyNoun);
    a11y::setName(*copy_, "Copy " + copyNoun);
    setTrailing(copy_);
    auto alive = lifetime_.token();
    copy_->signal_clicked().connect([this, alive, value, copyNoun] {
        auto copied = copyToClipboard(*this, value);
        copied
            .then([this, alive, copyNoun](bool ok) {
                if (!alive || !ok || !get_toplevel() || !get_toplevel()->get_is_toplevel()) return;
                WidgetSnackBarContext snack(*this);
                SnackBarMessenger::showInfo(snack, copyNoun + " copied to clipboard", std::chrono::seconds(2));
            })
            .ignore();
    });
}

ProfileCopyableInfoRow::~ProfileCopyableInfoRow() { lifetime_.end(); }

ProfileContactAudienceHint::ProfileContactAudienceHint(const std::string& key, const std::string& icon,
                                                       const std::string& text)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
    set_margin_top(8);
    a11y::setKey(*this, key);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 16);
    profileAddClass(*glyph, "pf-icon-muted");
    glyph->set_valign(Gtk::ALIGN_START);
    pack_start(*glyph, Gtk::PACK_SHRINK);
    Gtk::Label* line = profileLabel(text, "body-small muted");
    a11y::setKey(*line, key);
    pack_start(*line, Gtk::PACK_EXPAND_WIDGET);
}

ProfileLocationInfoRow::ProfileLocationInfoRow(platform::ProviderContainer& container, const std::string& userId)
    : ProfileContactRow("Location", "Loading location...") {
    set_name("profile-location-row");
    const std::string viewer = platform::read(container, currentUserIdProvider).value_or("");
    const bool self = !userId.empty() && userId == viewer;
    // The member record's address, watched only once a fallback is needed.
    platform::ProviderContainer* c = &container;
    auto fallback = [this, c, userId, self] {
        platform::ProviderBinding::watch(*this, *c, userByIdProvider(userId),
                                         [this, self](const std::optional<UserModel>& member) {
                                             const UserModel* m = member ? &*member : nullptr;
                                             // Another member's street and ZIP code are never shown here.
                                             if (self && profileHasFullAddress(m)) setValue(profileBuildFullAddress(*m));
                                             else if (!self && profileHasPublicPlace(m)) setValue(profileBuildPublicPlace(*m));
                                             else setValue("No address provided");
                                         });
    };
    auto fellBack = std::make_shared<bool>(false);
    auto useFallback = [fallback, fellBack] {
        if (*fellBack) return;
        *fellBack = true;
        fallback();
    };
    if (self) {
        platform::ProviderBinding::watch(*this, container, locationControllerProvider,
                                         [this, useFallback](const platform::AsyncValue<LocationState>& state) {
                                             if (const LocationState* s = state.valueOrNull()) {
                                                 if (s->primaryLocation)
                                                     setValue(profileFormatFullLocationForDisplay(*s->primaryLocation));
                                                 else if (!s->userLocations.empty())
                                                     setValue(profileFormatFullLocationForDisplay(s->userLocations.front()));
                                                 else useFallback();
                                             } else if (state.hasError()) {
                                                 useFallback();
                                             }
                                         });
    } else {
        platform::ProviderBinding::watch(*this, container, publicLocationsByUserIdProvider(userId),
                                         [this, useFallback](const platform::AsyncValue<UserLocationList>& state) {
                                             if (const UserLocationList* list = state.valueOrNull()) {
                                                 if (list->empty()) {
                                                     useFallback();
                                                     return;
                                                 }
                                                 const UserLocationModel* shown = &list->front();
                                                 for (const auto& l : *list)
                                                     if (l.isPrimary) {
                                                         shown = &l;
                                                         break;
                                                     }
                                                 setValue(profileFormatFullLocationForDisplay(*shown));
                                             } else if (state.hasError()) {
                                                 useFallback();
                                             }
                                         });
    }
}

ProfileContactSection::ProfileContactSection(platform::ProviderContainer& container, const UserModel& user,
                                             bool isPreview)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), user_(user), isPreview_(isPreview) {
    set_name("profile-contact-section");
    if (!user_.id || user_.id->empty()) return;
    const std::string id = *user_.id;
    const std::string viewer = platform::read(container_, currentUserIdProvider).value_or("");
    auto alive = lifetime_.token();
    pack_start(*Gtk::make_managed<ProfileFactsHeading>("Contact"), Gtk::PACK_SHRINK);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    pack_start(*body_, Gtk::PACK_SHRINK);
    if (id == viewer && !isPreview_) {
        view_ = ProfileContactView::owner;
        render();
        return;
    }
    if (isPreview_) {
        render();
        return;
    }
    platform::ProviderBinding::watch(*this, container_, connectionStatusProvider(id),
                                     [this, alive, id](ConnectionStatus status) {
                                         if (!alive) return;
                                         const ProfileContactView next = status == ConnectionStatus::connected
                                                                             ? ProfileContactView::colleague
                                                                             : ProfileContactView::other;
                                         if (next == view_ && body_->get_children().size() > 0) return;
                                         view_ = next;
                                         contact_.reset();
                                         render();
                                     });
    // Only a colleague's contact is read; the provider sends nothing for anyone else.
    platform::ProviderBinding::watch(*this, container_, profileContactProvider(id),
                                     [this, alive](const platform::AsyncValue<ProfileContact>& value) {
                                         if (!alive) return;
                                         const ProfileContact* c = value.valueOrNull();
                                         contact_ = c ? std::optional<ProfileContact>(*c) : std::nullopt;
                                         render();
                                     });
}

ProfileContactSection::~ProfileContactSection() { lifetime_.end(); }

void ProfileContactSection::render() {
    if (!body_) return;
    profileClear(*body_);
    std::optional<std::string> phone, email;
    bool sharing = true;
    if (view_ == ProfileContactView::owner) {
        phone = user_.phone;
        email = user_.email;
        const std::optional<UserModel> viewer = platform::read(container_, currentUserProvider);
        sharing = viewer ? viewer->shareContactWithConnections.value_or(true)
                         : user_.shareContactWithConnections.value_or(true);
    } else if (view_ == ProfileContactView::colleague && contact_) {
        phone = contact_->phone;
        email = contact_->email;
    }
    const auto rows = profileContactRows(phone, email);
    for (const auto& row : rows)
        body_->pack_start(*Gtk::make_managed<ProfileCopyableInfoRow>(row.label, row.value, row.copyNoun),
                          Gtk::PACK_SHRINK);
    body_->pack_start(*Gtk::make_managed<ProfileLocationInfoRow>(container_, *user_.id), Gtk::PACK_SHRINK);
    if (auto hint = profileContactHint(view_, sharing, contact_.has_value(), !rows.empty()))
        body_->pack_start(*Gtk::make_managed<ProfileContactAudienceHint>(hint->key, hint->icon, hint->text),
                          Gtk::PACK_SHRINK);
    body_->show_all();
}

ProfileProfessionalInfoSection::ProfileProfessionalInfoSection(const UserModel& user)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("profile-professional-info");
    const bool npi = user.npi && !user.npi->empty();
    if (npi) {
        ProfileCredentialRow::Params p{.icon = "badge", .label = "License", .title = "NPI: " + *user.npi};
        if (user.licensedDentist.value_or(false)) p.subtitle = "Licensed dentist";
        pack_start(*Gtk::make_managed<ProfileCredentialRow>(std::move(p)), Gtk::PACK_SHRINK);
    }
    if (profileHasProfessionalRoles(user))
        pack_start(*Gtk::make_managed<ProfileCredentialRow>(ProfileCredentialRow::Params{
                       .icon = "contact_page", .label = "Roles", .title = profileBuildProfessionalRoles(user)}),
                   Gtk::PACK_SHRINK);
}

ProfileSummaryStatPill::ProfileSummaryStatPill(const std::string& icon, const std::string& value,
                                               const std::string& label, const std::string& tone)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4) {
    ensureProfileSectionStyles();
    set_hexpand(true);
    auto* glyph = Gtk::make_managed<MIcon>(icon, 24);
    profileAddClass(*glyph, "pf-stat-circle pf-stat-" + tone);
    glyph->set_halign(Gtk::ALIGN_CENTER);
    pack_start(*glyph, Gtk::PACK_SHRINK);
    Gtk::Label* figure = profileLabel(value, "title-medium bold stat-" + tone);
    figure->set_xalign(0.5);
    figure->set_margin_top(4);
    pack_start(*figure, Gtk::PACK_SHRINK);
    Gtk::Label* caption = profileLabel(label, "label-small muted");
    caption->set_xalign(0.5);
    caption->set_justify(Gtk::JUSTIFY_CENTER);
    pack_start(*caption, Gtk::PACK_SHRINK);
    a11y::merge(*this, value + " " + label);
}

ProfileProfessionalSummaryHero::ProfileProfessionalSummaryHero(platform::ProviderContainer& container,
                                                               const UserModel& user, std::string uid, int currentYear)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), user_(user), currentYear_(currentYear) {
    set_name("profile-summary-hero");
    if (!user_.graduationYear || currentYear_ - *user_.graduationYear < 1) {
        // Takes no room in the Career tab either.
        set_no_show_all(true);
        hide();
        return;
    }
    render({});
    auto alive = lifetime_.token();
    platform::ProviderBinding::watch(
        *this, container, userMembershipsGroupedProvider(uid),
        [this, alive](const platform::AsyncValue<std::vector<OrganizationMembershipGroup>>& groups) {
            if (!alive) return;
            const auto* list = groups.valueOrNull();
            render(list && !groups.hasError() ? profileSummaryCounts(*list) : ProfileSummaryCounts{});
        });
}

ProfileProfessionalSummaryHero::~ProfileProfessionalSummaryHero() { lifetime_.end(); }

void ProfileProfessionalSummaryHero::render(const ProfileSummaryCounts& counts) {
    profileClear(*this);
    labels_.clear();
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    card->set_homogeneous(true);
    profileAddClass(*card, "pf-summary");
    card->set_margin_bottom(24);
    auto add = [&](const std::string& icon, const std::string& value, const std::string& label,
                   const std::string& tone) {
        labels_.push_back(label);
        card->pack_start(*Gtk::make_managed<ProfileSummaryStatPill>(icon, value, label, tone), Gtk::PACK_EXPAND_WIDGET);
    };
    const std::int64_t sinceSchool = currentYear_ - *user_.graduationYear;
    add("medical_services", std::to_string(sinceSchool) + "y", "Since Dental School", "primary");
    if (auto residency = residencyYearForStat(user_)) {
        const std::int64_t since = currentYear_ - *residency;
        if (user_.jobPosition() != JobPosition::dentalStudent && since > 0)
            add("workspace_premium", std::to_string(since) + "y", "Since Residency", "tertiary");
    }
    const auto [value, label] = profilePositionsPill(counts.practice, counts.faculty);
    add("business", value, label, "secondary");
    if (counts.memberships > 0)
        add("card_membership", std::to_string(counts.memberships), profileMembershipsPillLabel(counts.memberships),
            "tertiary");
    pack_start(*card, Gtk::PACK_SHRINK);
    show_all();
}

ProfileAboutTab::ProfileAboutTab(platform::ProviderContainer& container, Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), params_(std::move(params)) {
    set_name("profile-about");
    bioSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    pack_start(*bioSlot_, Gtk::PACK_SHRINK);
    setBioExpanded(params_.bioExpanded);
    const auto& interests = params_.user.interests;
    if (interests && !interests->empty()) {
        auto* section = Gtk::make_managed<ProfileInterestsSection>(params_.user);
        section->set_margin_bottom(16);
        pack_start(*section, Gtk::PACK_SHRINK);
    }
    if (!params_.uid.empty())
        pack_start(*Gtk::make_managed<ProfileCompactMemberships>(container_, params_.uid), Gtk::PACK_SHRINK);
    if (params_.showContact && params_.user.id && !params_.user.id->empty()) {
        auto* contact = Gtk::make_managed<ProfileContactSection>(container_, params_.user, params_.isPreview);
        contact->set_margin_bottom(16);
        pack_start(*contact, Gtk::PACK_SHRINK);
    }
}

void ProfileAboutTab::setBioExpanded(bool expanded) {
    params_.bioExpanded = expanded;
    profileClear(*bioSlot_);
    bio_ = nullptr;
    if (!params_.user.bio || params_.user.bio->empty()) return;
    bio_ = Gtk::make_managed<ProfileBioSection>(params_.user, expanded, params_.onToggleBio);
    bio_->set_margin_bottom(16);
    bioSlot_->pack_start(*bio_, Gtk::PACK_SHRINK);
    bioSlot_->show_all();
}

}  // namespace quorvane

#pragma once
// The profile's About tab (bio, interests, the memberships strip and, on
// narrow windows, the contact details), the contact section that also
// stands in the facts column, the professional information the Credentials
// block embeds, and the Career tab's "Career Snapshot" figures.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/user/user_model.h"
#include "app/views/profile/providers/profile_contact_provider.h"
#include "app/views/profile/view/profile_page/profile_facts.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Label;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

// A full-width titled card of the About tab.
class ProfileSectionCard : public Gtk::Box {
public:
    ProfileSectionCard(const std::string& title, Gtk::Widget* child);
};

class ProfileFactsHeading : public Gtk::Box {
public:
    explicit ProfileFactsHeading(const std::string& title);
};

class ProfileBioSection : public Gtk::Box {
public:
    ProfileBioSection(const UserModel& user, bool bioExpanded, std::function<void()> onToggleBio);
    std::string shownText() const;
    Gtk::Button* toggle() const { return toggle_; }

private:
    Gtk::Label* text_ = nullptr;
    Gtk::Button* toggle_ = nullptr;
};

class ProfileInterestsSection : public Gtk::Box {
public:
    explicit ProfileInterestsSection(const UserModel& user);
};

class ProfileContactRow : public Gtk::Box {
public:
    ProfileContactRow(const std::string& label, const std::string& value, Gtk::Widget* trailing = nullptr);
    void setValue(const std::string& value);
    std::string value() const;

protected:
    void setTrailing(Gtk::Widget* trailing);

private:
    Gtk::Label* value_ = nullptr;
};

class ProfileCopyableInfoRow : public ProfileContactRow {
public:
    ProfileCopyableInfoRow(const std::string& label, const std::string& value, const std::string& copyNoun);
    ~ProfileCopyableInfoRow() override;
    Gtk::Button* copyButton() const { return copy_; }

private:
    Gtk::Button* copy_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class ProfileContactAudienceHint : public Gtk::Box {
public:
    ProfileContactAudienceHint(const std::string& key, const std::string& icon, const std::string& text);
};

// "Location": the member's own primary place, another member's first
// public one, else the address the member record allows.
class ProfileLocationInfoRow : public ProfileContactRow {
public:
    ProfileLocationInfoRow(platform::ProviderContainer& container, const std::string& userId);
};

class ProfileContactSection : public Gtk::Box {
public:
    ProfileContactSection(platform::ProviderContainer& container, const UserModel& user, bool isPreview);
    ~ProfileContactSection() override;
    ProfileContactView view() const { return view_; }

private:
    void render();

    platform::ProviderContainer& container_;
    UserModel user_;
    bool isPreview_;
    ProfileContactView view_ = ProfileContactView::other;
    std::optional<ProfileContact> contact_;
    Gtk::Box* body_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

class ProfileProfessionalInfoSection : public Gtk::Box {
public:
    explicit ProfileProfessionalInfoSection(const UserModel& user);
    static bool hasInfo(const UserModel& user) { return profileHasProfessionalInfo(user); }
};

class ProfileSummaryStatPill : public Gtk::Box {
public:
    // `tone`: "primary", "secondary" or "tertiary".
    ProfileSummaryStatPill(const std::string& icon, const std::string& value, const std::string& label,
                           const std::string& tone);
};

class ProfileProfessionalSummaryHero : public Gtk::Box {
public:
    // `currentYear` from the device clock.
    ProfileProfessionalSummaryHero(platform::ProviderContainer& container, const UserModel& user, std::string uid,
                                   int currentYear);
    ~ProfileProfessionalSummaryHero() override;
    // Label of each pill shown, in order.
    const std::vector<std::string>& pillLabels() const { return labels_; }

private:
    void render(const ProfileSummaryCounts& counts);

    UserModel user_;
    int currentYear_;
    std::vector<std::string> labels_;
    platform::WidgetLifetime lifetime_;
};

class ProfileAboutTab : public Gtk::Box {
public:
    struct Params {
        UserModel user;
        std::string uid;
        bool isPreview = false;
        bool bioExpanded = false;
        std::function<void()> onToggleBio{};
        bool showContact = false;
    };
    ProfileAboutTab(platform::ProviderContainer& container, Params params);
    void setBioExpanded(bool expanded);
    ProfileBioSection* bio() const { return bio_; }

private:
    platform::ProviderContainer& container_;
    Params params_;
    Gtk::Box* bioSlot_ = nullptr;
    ProfileBioSection* bio_ = nullptr;
};

}  // namespace quorvane

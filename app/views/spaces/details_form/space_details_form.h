#pragma once
// The one form that creates a space (given none) and edits one (given it),
// and the create page that gates it to platform administrators and reports
// the result. The form hands its result to the space writes; their state
// is its busy state.
#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/models/photo/picked_file.h"
#include "app/models/space/space_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/ui/tween.h"

namespace Gtk {
class Button;
class Entry;
class Label;
class ScrolledWindow;
class Switch;
class TextView;
class ToggleButton;
}  // namespace Gtk

namespace platform {
class Clock;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

class SpaceHandleField;
class SpaceVisibilityChoice;

class TemplatePicker : public Gtk::Box {
public:
    TemplatePicker(std::optional<std::string> templateId, std::function<void(std::string)> onChange, bool enabled);
    Gtk::ToggleButton* chip(const std::string& id) const;
    Gtk::Label* infoTitle() const { return infoTitle_; }
    Gtk::Label* infoDescription() const { return infoDescription_; }

private:
    std::map<std::string, Gtk::ToggleButton*> chips_;
    Gtk::Label* infoTitle_ = nullptr;
    Gtk::Label* infoDescription_ = nullptr;
    bool building_ = true;
};

// The space's template: picked by platform administrators, shown read-only
// to the space's managers, absent for anyone else creating.
class SpaceTypeSection : public Gtk::Box {
public:
    SpaceTypeSection(std::optional<std::string> templateId, bool editing, bool isQuorvaneAdmin,
                     std::function<void(std::string)> onChange, bool enabled);
    TemplatePicker* picker() const { return picker_; }
    Gtk::Widget* readOnlyBox() const { return readOnly_; }

private:
    TemplatePicker* picker_ = nullptr;
    Gtk::Widget* readOnly_ = nullptr;
};

class SpaceDetailsFormBody : public Gtk::Box {
public:
    SpaceDetailsFormBody(platform::ProviderContainer& container, std::optional<SpaceModel> space, bool embedded,
                         const platform::Clock* clock = nullptr);
    ~SpaceDetailsFormBody() override;

    platform::Future<void> submit();
    // Runs as a write is handed over (after the checks passed).
    std::function<void()> onSubmitStarted;

    bool editing() const { return editing_; }
    bool saving() const { return saving_; }
    bool formShown() const { return form_ != nullptr; }
    bool showsPeerViewing() const;
    bool showsReferralForm() const;
    const std::optional<std::string>& templateId() const { return templateId_; }
    bool isPrivate() const { return isPrivate_; }
    const std::string& visibility() const { return visibility_; }
    const std::optional<PickedFile>& pickedLogo() const { return logo_; }
    bool removeLogoRequested() const { return removeLogo_; }

    Gtk::Entry* nameEntry() const { return name_; }
    Gtk::TextView* descriptionView() const { return description_; }
    Gtk::Entry* referralEntry() const { return referral_; }
    Gtk::Label* nameError() const { return nameError_; }
    Gtk::Label* descriptionError() const { return descriptionError_; }
    Gtk::Label* referralError() const { return referralError_; }
    Gtk::Button* submitButton() const { return submit_; }
    Gtk::Switch* peerViewingSwitch() const { return peerSwitch_; }
    SpaceHandleField* handleField() const { return handleField_; }
    SpaceVisibilityChoice* visibilityChoice() const { return visibilityChoice_; }
    SpaceTypeSection* typeSection() const { return typeSection_; }
    Gtk::Widget* section(const std::string& title) const;
    Gtk::ScrolledWindow* scroller() const { return scroller_; }

    // What the logo picker hands over.
    void pickLogo(std::optional<PickedFile> file);
    void requestLogoRemoval();
    void setTemplate(std::string id);

private:
    void showUsersState();
    void buildForm();
    void fillFromSpace();
    void refresh();
    void rebuildLogo();
    void rebuildTypeSection();
    bool validate();
    void scrollToTop();
    bool isAdmin() const;

    platform::ProviderContainer& container_;
    std::optional<SpaceModel> space_;
    bool embedded_;
    const platform::Clock* clock_;
    bool editing_ = false;
    bool saving_ = false;
    bool isPrivate_ = false;
    std::string visibility_ = "public";
    std::optional<std::string> templateId_ = std::string("study_club");
    SpaceType type_ = SpaceType::public_;
    bool peerViewing_ = false;
    std::optional<PickedFile> logo_;
    bool removeLogo_ = false;
    std::string currentUid_;

    Gtk::Widget* usersState_ = nullptr;
    Gtk::Box* form_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* logoSlot_ = nullptr;
    Gtk::Entry* name_ = nullptr;
    Gtk::Label* nameError_ = nullptr;
    Gtk::TextView* description_ = nullptr;
    Gtk::Label* descriptionError_ = nullptr;
    std::map<std::string, Gtk::Widget*> sections_;
    Gtk::Box* handleSlot_ = nullptr;
    SpaceHandleField* handleField_ = nullptr;
    Gtk::Label* findingSubtitle_ = nullptr;
    SpaceVisibilityChoice* visibilityChoice_ = nullptr;
    Gtk::Switch* peerSwitch_ = nullptr;
    Gtk::Entry* referral_ = nullptr;
    Gtk::Label* referralError_ = nullptr;
    Gtk::Box* typeSlot_ = nullptr;
    SpaceTypeSection* typeSection_ = nullptr;
    Gtk::Button* submit_ = nullptr;
    platform::Tween scrollTween_;
    platform::WidgetLifetime lifetime_;
};

// The create page's body: the title and the form for a new space.
class SpaceDetailsForm : public Gtk::Box {
public:
    SpaceDetailsForm(platform::ProviderContainer& container, const platform::Clock* clock = nullptr);
    SpaceDetailsFormBody* body() const { return body_; }

private:
    SpaceDetailsFormBody* body_ = nullptr;
};

inline constexpr const char* kCreateSpaceDenied =
    "Only Quorvane Admins can create spaces. Please contact an administrator if you need to create a space.";
inline constexpr const char* kCreateSpaceDeniedSnack = "Only Quorvane Admins can create spaces";
inline constexpr const char* kSpaceCreated = "Space created successfully!";
inline constexpr const char* kSpaceSavedLogoFailed = "Space saved, but the logo could not be uploaded.";

class CreateSpacePage : public Gtk::Box {
public:
    explicit CreateSpacePage(platform::ProviderContainer& container, const platform::Clock* clock = nullptr);
    ~CreateSpacePage() override;
    SpaceDetailsForm* form() const { return form_; }

private:
    void watchResult();
    platform::ProviderContainer& container_;
    const platform::Clock* clock_;
    SpaceDetailsForm* form_ = nullptr;
    bool wasLoading_ = false;
    bool armed_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

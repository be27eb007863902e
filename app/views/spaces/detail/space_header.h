#pragma once
// The pieces that present a space on its page: the header with its logo,
// name, meta line, owner line, address, referral button and lead; the
// placeholder while it loads; the chip back to the parent space; the facts
// list; the description views and the wide side panel; the about sheet;
// and a school's courses.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/space/space_model.h"
#include "app/views/spaces/detail/space_description.h"
#include "app/views/spaces/detail/space_labels.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

inline constexpr const char* kMoreAboutSpace = "More about this space";
inline constexpr const char* kMoreAboutSpaceHint = "Opens the full description and space details";
inline constexpr const char* kCouldNotOpenMaps = "Could not open maps.";
inline constexpr int kSpaceAboutDialogMinWidth = 600;

// The maps service's host for directions; tests and other builds set another.
extern const platform::Provider<std::string> spaceMapsHostProvider;

class SpaceAvatar : public Gtk::Box {
public:
    SpaceAvatar(const SpaceModel& space, double diameter);
};

class SpaceMetaLine : public Gtk::Box {
public:
    explicit SpaceMetaLine(const std::vector<SpaceMetaItem>& items);
};

// The description's first lines and, when there is more, the link to it.
class SpaceLead : public Gtk::Box {
public:
    SpaceLead(SpaceDescription description, std::function<void()> more);
    Gtk::Label& text() { return text_; }
    Gtk::Button& moreLink() { return more_; }
    // The text needs more than two lines at the width it was given.
    bool overflows() const { return overflows_; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void update();
    SpaceDescription description_;
    std::function<void()> onMore_;
    Gtk::Label text_;
    Gtk::Button more_;
    bool overflows_ = false;
    int measuredWidth_ = -1;
    platform::WidgetLifetime lifetime_;
};

class SpaceHeaderSkeleton : public Gtk::Box {
public:
    SpaceHeaderSkeleton();
};

// "Official space of " and the organization's name, once it is known.
class SpaceOfficialOwnerLine : public Gtk::Box {
public:
    SpaceOfficialOwnerLine(platform::ProviderContainer& container, const std::optional<std::string>& organizationId);
};

class SpaceLocationLine : public Gtk::Box {
public:
    SpaceLocationLine(platform::ProviderContainer& container, std::string address);
    ~SpaceLocationLine() override;
    // Opens the directions outside the app; says so when nothing opened them.
    platform::Future<void> openDirections();
    const std::string& uri() const { return uri_; }

private:
    std::string address_;
    std::string uri_;
    platform::WidgetLifetime lifetime_;
};

class SpaceBreadcrumbChip : public Gtk::Box {
public:
    SpaceBreadcrumbChip(platform::ProviderContainer& container, std::string parentId);
    Gtk::Button& chip() { return chip_; }

private:
    Gtk::Button chip_;
    Gtk::Label label_;
};

class SpaceFactsList : public Gtk::Box {
public:
    SpaceFactsList(platform::ProviderContainer& container, const SpaceModel& space, bool privateDetails);
    // The rows as shown: label and value.
    std::vector<std::pair<std::string, std::string>> facts() const;

private:
    void build(const SpaceModel& space, bool privateDetails, const std::optional<std::string>& ownerName);
    Gtk::Box rows_{Gtk::ORIENTATION_VERTICAL, 0};
};

class SpaceSectionLabel : public Gtk::Label {
public:
    explicit SpaceSectionLabel(const std::string& text);
};

class SpaceAboutContent : public Gtk::Box {
public:
    SpaceAboutContent(const std::string& description, bool compact);
    bool empty() const { return empty_; }

private:
    bool empty_ = true;
};

// The About card and the facts, beside the member view on wide windows.
class SpaceAboutPanel : public Gtk::ScrolledWindow {
public:
    SpaceAboutPanel(platform::ProviderContainer& container, const SpaceModel& space, bool privateDetails);
};

class SpaceHeader : public Gtk::Box {
public:
    struct Params {
        SpaceModel space;
        bool privateDetails = false;
        bool showLead = false;
        std::function<void()> onMore{};
    };
    SpaceHeader(platform::ProviderContainer& container, Params params);
    Gtk::Label& name() { return *name_; }
    SpaceLead* lead() const { return lead_; }

private:
    Gtk::Label* name_ = nullptr;
    SpaceLead* lead_ = nullptr;
};

// The about sheet's content; `onClose` closes what holds it.
class SpaceAboutSheetBody : public Gtk::Box {
public:
    SpaceAboutSheetBody(platform::ProviderContainer& container, const SpaceModel& space, bool privateDetails,
                        std::function<void()> onClose, std::function<void()> onLeave);
};

// A dialog from 600 pixels of window width, else a draggable sheet opening
// at 85 %. The leave action first closes it. Completes when it closes.
platform::Future<void> showSpaceAboutSheet(Gtk::Widget& context, platform::ProviderContainer& container,
                                           std::function<void()> onLeave, bool privateDetails, const SpaceModel& space);
// The window width the sheet decides by.
int spaceWindowWidth(Gtk::Widget& widget);

class SchoolCourseTile : public Gtk::Button {
public:
    SchoolCourseTile(const std::string& title, const std::string& subtitle, std::function<void()> onTap);
};

// The school's courses, one tile each; no room at all without courses.
class SchoolCoursesSection : public Gtk::Box {
public:
    SchoolCoursesSection(platform::ProviderContainer& container, const SpaceModel& school);
    std::vector<std::string> courseIds() const { return courseIds_; }

private:
    std::vector<std::string> courseIds_;
};

}  // namespace quorvane

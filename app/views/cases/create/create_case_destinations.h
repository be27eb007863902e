#pragma once
// Where a new case goes: the spaces a member may post to, the spaces chosen
// before the member touches anything, the per-member memory of the last
// chosen spaces, and the "Who can see it" control with its summary.
#include <gtkmm/box.h>
#include <gtkmm/switch.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/spaces/utils/space_tree.h"
#include "platform/async/future.h"

namespace platform {
class Preferences;
}

namespace quorvane {

class CaseSwitchRow;
class MIcon;

// The Create Case page's styles, added once above the theme.
void ensureCreateCaseStyles();

// Every space of the tree with a role of the member: root first, then its
// children in order, group after group.
std::vector<SpaceModel> postableSpaces(const std::vector<SpaceTreeGroup>& tree);

// The route's space when given; else the remembered spaces still postable,
// in remembered order; else the only postable space; else nothing.
std::vector<std::string> resolveCaseSpaceDefault(const std::vector<std::string>& remembered,
                                                 const std::optional<std::string>& routeSpaceId,
                                                 const std::vector<std::string>& postableIds);

// "Endo club and the Quorvane feed", "3 spaces only", "No space picked", ...
std::string caseAudienceSummary(bool featured, bool inFeed, const std::optional<std::string>& singleSpaceName,
                                int spaceCount);

// The spaces of the member's last case, in the preferences.
class CaseLastSpacesStore {
public:
    static constexpr const char* kKeyPrefix = "create_case_last_spaces_v1_";
    explicit CaseLastSpacesStore(std::shared_ptr<platform::Preferences> preferences);

    // Empty for an empty id, without preferences, or when reading fails.
    std::vector<std::string> read(const std::string& userId) const;
    // Nothing for an empty id or without preferences; failures are ignored.
    platform::Future<void> write(const std::string& userId, std::vector<std::string> ids);

private:
    std::shared_ptr<platform::Preferences> preferences_;
};

// The collapsible "Who can see it" control: one row (one accessible button)
// with the summary, and under it the feed and featured switches.
class CaseVisibilityField : public Gtk::Box {
public:
    struct Values {
        std::string summary;
        bool showInFeed = false;
        bool featured = false;
        int spaceCount = 0;
        bool hasPhotos = false;
    };
    CaseVisibilityField(Values values, std::function<void(bool)> onFeedChanged,
                        std::function<void(bool)> onFeaturedChanged);
    ~CaseVisibilityField() override;

    void setValues(Values values);
    bool expanded() const { return expanded_; }
    void toggle();
    Gtk::Button& row() { return row_; }
    const std::string& summaryText() const { return values_.summary; }
    std::string feedSubtitle() const;
    std::string featuredSubtitle() const;
    CaseSwitchRow& feedSwitch() { return *feed_; }
    CaseSwitchRow& featuredSwitch() { return *featured_; }

private:
    void reflect();

    Values values_;
    bool expanded_ = false;
    Gtk::Button row_;
    Gtk::Label summary_;
    MIcon* chevron_ = nullptr;
    Gtk::Revealer revealer_;
    CaseSwitchRow* feed_ = nullptr;
    CaseSwitchRow* featured_ = nullptr;
};

// A switch with its title and subtitle; it can be switched only while enabled.
class CaseSwitchRow : public Gtk::Box {
public:
    CaseSwitchRow(std::string key, std::string title, std::function<void(bool)> onChanged);
    void set(bool enabled, bool on, const std::string& subtitle);
    bool on() const;
    bool sensitive() const;
    const std::string& subtitle() const { return subtitleText_; }
    // What a click on the switch does.
    void flip();

private:
    std::function<void(bool)> onChanged_;
    Gtk::Label subtitle_;
    std::string subtitleText_;
    Gtk::Switch* switch_ = nullptr;
    bool reflecting_ = false;
};

}  // namespace quorvane

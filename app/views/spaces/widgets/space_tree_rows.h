#pragma once
// The rows of the spaces tab: a top-level space that folds out its
// subspaces, the Clinics row over several practice locations, the subspace
// rows, and on Discover the membership badge that joins an open space in
// one tap. Each row reads its stored open flag once, when first shown.
#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "app/models/space/space_model.h"
#include "app/views/spaces/utils/space_tree.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/async/lifetime.h"
#include "platform/ui/tween.h"

namespace Gtk {
class Spinner;
}

namespace platform {
class AnimatedSize;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

class CachedImage;
class SpaceExpansionStore;

// The space's logo as a circle at the thumbnail tier; its initial without one.
CachedImage* makeSpaceLogo(const SpaceModel& space, double radius);

inline constexpr std::chrono::milliseconds kSpaceRowAnimation{150};

// Joins in one tap: a public space that is not a course.
bool canSelfJoinFromDiscover(const SpaceModel& space);
// Pushes the space's page over the current one.
void openSpaceDetail(Gtk::Widget& from, const std::string& spaceId);
// The viewer's relation to the space, by its role or by the member's id.
bool spaceViewerOwns(const SpaceModel& space, const std::string& memberId);
bool spaceViewerBelongs(const SpaceModel& space, const std::string& memberId);
// The badge's texts, by the viewer's relation to the space.
std::string membershipBadgeLabel(const SpaceModel& space, const std::string& memberId, bool joinedHere);
// "1 space", "3 spaces".
std::string spacesCountLabel(std::size_t count);

// A short text in a lightly tinted pill.
class KindTag : public Gtk::Label {
public:
    explicit KindTag(const std::string& text);
};

// How many subspaces a row folds; one button that toggles it.
class SpacesCountChip : public MTappable {
public:
    SpacesCountChip(std::size_t count, bool open, const std::string& accessibleLabel, std::function<void()> onTap);
};

// A chevron that turns a quarter turn when open.
class TurningChevron : public Gtk::Widget {
public:
    explicit TurningChevron(bool open);
    void setOpen(bool open);
    double turn() const { return turn_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

private:
    double turn_ = 0;
    platform::Tween tween_;
};

class MembershipBadge : public Gtk::Box {
public:
    MembershipBadge(SpaceModel space, std::string memberId);
    ~MembershipBadge() override;
    bool busy() const { return busy_; }
    bool joinedHere() const { return joinedHere_; }
    std::string label() const;
    // As a tap does.
    void tap();

private:
    void redraw();
    SpaceModel space_;
    std::string memberId_;
    bool busy_ = false;
    bool joinedHere_ = false;
    MTappable* button_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// Its children come and go with a 150 ms height animation.
class FoldingBox : public Gtk::Box {
public:
    FoldingBox();
    // Fills it and grows to show it, or shrinks and empties it.
    void setOpen(bool open, const std::function<void(Gtk::Box&)>& fill, bool animate = true);
    bool open() const { return open_; }
    Gtk::Box& content() { return *content_; }

private:
    platform::AnimatedSize* size_ = nullptr;
    Gtk::Box* content_ = nullptr;
    bool open_ = false;
    platform::WidgetLifetime lifetime_;
};

class SubspaceRow : public MTappable {
public:
    SubspaceRow(const SpaceModel& space, bool discoverMode, const std::string& memberId);
};

class ClinicGroup : public Gtk::Box {
public:
    ClinicGroup(std::string parentId, std::vector<SpaceModel> locations, bool discoverMode, std::string memberId,
                std::shared_ptr<SpaceExpansionStore> store);
    bool expanded() const { return open_; }
    void toggle();

private:
    std::string parentId_;
    std::vector<SpaceModel> locations_;
    bool discoverMode_;
    std::string memberId_;
    std::shared_ptr<SpaceExpansionStore> store_;
    bool open_ = false;
    MTappable* header_ = nullptr;
    TurningChevron* chevron_ = nullptr;
    FoldingBox* body_ = nullptr;
};

class OrgRow : public Gtk::Box {
public:
    OrgRow(SpaceTreeGroup group, bool discoverMode, std::string memberId, std::shared_ptr<SpaceExpansionStore> store);
    bool expanded() const { return open_; }
    void toggle();

private:
    void fill(Gtk::Box& box);
    void updateChip();
    SpaceTreeGroup group_;
    bool discoverMode_;
    std::string memberId_;
    std::shared_ptr<SpaceExpansionStore> store_;
    bool open_ = false;
    Gtk::Box* chipSlot_ = nullptr;
    FoldingBox* body_ = nullptr;
};

}  // namespace quorvane

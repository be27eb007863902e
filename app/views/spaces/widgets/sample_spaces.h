#pragma once
// The sample spaces at the end of the My tab: read-only demos the backend
// puts in the member's own list, shown as cards that invite the member to
// explore each one, or folded into one row.
#include <gtkmm/box.h>

#include <memory>
#include <string>
#include <vector>

#include "app/models/space/space_model.h"
#include "app/views/spaces/utils/space_tree.h"

namespace quorvane {

class SpaceExpansionStore;

struct DemoSpaceCopy {
    std::string pitch;
    std::vector<std::string> features;
    bool operator==(const DemoSpaceCopy&) const = default;
};

DemoSpaceCopy demoCopyFor(const SpaceModel& space);
// "A read-only demo you can explore anytime.", "Two read-only demos ...".
std::string collapsedSamplesLine(std::size_t count);
// Cards per row for the width: 3 from 720, else 1.
int demoCardsPerRow(int width);

// One sample space with its children, outlined in dashes.
class DemoSpaceCard : public Gtk::Box {
public:
    explicit DemoSpaceCard(const SpaceTreeGroup& group);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

class CollapsedSamplesRow;

class SampleSpacesSection : public Gtk::Box {
public:
    SampleSpacesSection(MySpacesLayout layout, bool staysOpen, std::shared_ptr<SpaceExpansionStore> store);
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // The cards shown, in order (none when folded).
    std::vector<std::string> shownCardIds() const;

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void build();
    void layOutCards(int width);
    MySpacesLayout layout_;
    bool staysOpen_;
    std::shared_ptr<SpaceExpansionStore> store_;
    bool expanded_ = true;
    std::vector<DemoSpaceCard*> cards_;
    Gtk::Box* grid_ = nullptr;
    int perRow_ = 0;
};

}  // namespace quorvane

#pragma once
// One roadmap item as a card: its title and summary, and on the right its
// one control: the stage chip of a known issue, the vote pill for a
// signed-in viewer, or "Sign in to vote".
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>

#include <functional>

#include "app/models/roadmap/roadmap_item.h"

namespace quorvane {

class RoadmapStageChip : public Gtk::EventBox {
public:
    explicit RoadmapStageChip(RoadmapStage stage);
    // "Fix in progress", "Fix queued", "Investigating" or "Fixed".
    static const char* labelFor(RoadmapStage stage);
};

class RoadmapVoteButton : public Gtk::Button {
public:
    RoadmapVoteButton(const RoadmapItem& item, std::function<void()> onPressed);

private:
    void on_clicked() override;
    std::function<void()> onPressed_;
};

class RoadmapSignInToVote : public Gtk::Button {
public:
    RoadmapSignInToVote(const RoadmapItem& item, std::function<void()> onPressed);

private:
    void on_clicked() override;
    std::function<void()> onPressed_;
};

class RoadmapItemCard : public Gtk::Box {
public:
    RoadmapItemCard(const RoadmapItem& item, bool signedIn, std::function<void()> onVote,
                    std::function<void()> onSignIn);
};

}  // namespace quorvane

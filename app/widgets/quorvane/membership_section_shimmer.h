#pragma once
// The loading placeholders of membership lists: one card of a square and
// two bars under the shimmer, and the section form of it (the card, then
// a 24-point gap).
#include <gtkmm/box.h>

namespace quorvane {

class MembershipShimmerTile : public Gtk::Box {
public:
    MembershipShimmerTile();
};

class MembershipSectionShimmer : public Gtk::Box {
public:
    MembershipSectionShimmer();
};

}  // namespace quorvane

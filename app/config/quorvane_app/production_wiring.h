#pragma once
// Puts the areas that have arrived into the root's seams: the pages the
// routers build, what the routers read of the session (the signed-in member
// and the latch-aware member id) and the session services the root keeps
// alive. The start-up calls it before mounting the root; calling it again
// puts the same things in place.
namespace quorvane {

void wireArrivedAreas();

}  // namespace quorvane

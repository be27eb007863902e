#pragma once
// Puts the areas that have arrived into the root's seams, once per process:
// the pages the routers build and the session services the root keeps
// alive. The start-up calls it before mounting the root.
namespace quorvane {

void wireArrivedAreas();

}  // namespace quorvane

#pragma once
// The session's purge steps for photos, filled by the production wiring.

namespace quorvane {

struct SessionSteps;

// The disk cache, the memory cache of decoded images, the prefetch cache
// and the decoder's entries.
void addPhotoCachePurgeSteps(SessionSteps& steps);

}  // namespace quorvane

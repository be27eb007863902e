#pragma once
// The session's purge steps for photos, filled once at start-up.

namespace quorvane {

// The disk cache, the memory cache of decoded images, the prefetch cache
// and the decoder's entries.
void installPhotoCachePurgeSteps();

}  // namespace quorvane

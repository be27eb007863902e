#pragma once
// What the server makes of an uploaded photo: its size tiers and its
// enhanced copy, as JPEG without metadata. A photo the app sends (an
// upright JPEG without a colour profile) is decoded and encoded with libjpeg
// on the calling thread alone: the workers that run this after finalize sit
// behind the requests for a core, and libvips would hand the pixels to
// threads of its own, which keep the priority of whichever thread first
// needed them. Anything else (PNG, a turned or colour-managed JPEG) goes
// through libvips.
#include "devserver/areas/photo/photo_store.h"

#include <string>

namespace quorvane::devserver {

// "medium" (1080 pixels wide) and "thumb" (400), height in proportion and
// never enlarged, upright; none of them for bytes that do not decode.
PhotoObjects sizeTiersOf(const std::string& original);

// The size tiers and the enhanced copy (kEnhancedTier), a little brighter.
PhotoObjects derivedObjectsOf(const std::string& original);

}  // namespace quorvane::devserver

#pragma once
// Whether the program runs on a phone platform: never for this desktop
// build, so phone-only steps (push, the messaging extension) return at once.

namespace quorvane {

bool isMobilePlatform();

}  // namespace quorvane

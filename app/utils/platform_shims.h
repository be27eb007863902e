#pragma once
// Calls whose other platforms need work that this desktop build does not.
#include <string_view>

#include "app/utils/edge_insets.h"

namespace quorvane {

// There are no blob URLs to release on the desktop.
inline void revokeBlobUrl(std::string_view) {}
// The desktop has no on-screen keyboard to make room for.
inline EdgeInsets withKeyboardScrollInset(EdgeInsets insets) { return insets; }
inline constexpr bool isDesktopPlatform() { return true; }

}  // namespace quorvane

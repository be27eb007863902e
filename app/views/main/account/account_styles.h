#pragma once
// The looks of the account card, its avatar and its menu, in the theme's
// colours; installed once, above the theme.

namespace quorvane {

void ensureAccountStyles();

}  // namespace quorvane

#pragma once
// The look of the NPI and practice views, over the theme's colours.
namespace quorvane {
void ensureNpiStyles();
}

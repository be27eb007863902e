#pragma once
// The look of the practice picker, its forms and the NPI import dialogs:
// option cards whose chosen one has a 2-pixel primary border, chips, cards
// and banners, over the theme's colours.
namespace quorvane {
void ensurePracticeStyles();
}

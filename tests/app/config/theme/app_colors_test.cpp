#include <gtest/gtest.h>

#include "app/config/theme/app_colors.h"
#include "app/config/theme/color.h"

using namespace quorvane;

TEST(AppColors, LightAndDarkSetsHoldTheTableValues) {
    struct Row {
        Color AppColors::*token;
        std::uint32_t light, dark;
    };
    const Row rows[] = {
        {&AppColors::success, 0xFF10B981, 0xFF34D399},
        {&AppColors::successContainer, 0xFFD1FAE5, 0xFF064E3B},
        {&AppColors::successText, 0xFF036B4E, 0xFF34D399},
        {&AppColors::warning, 0xFFF59E0B, 0xFFFBBF24},
        {&AppColors::warningContainer, 0xFFFEF3C7, 0xFF78350F},
        {&AppColors::warningText, 0xFFA34A06, 0xFFFBBF24},
        {&AppColors::info, 0xFF3B82F6, 0xFF60A5FA},
        {&AppColors::infoContainer, 0xFFDBEAFE, 0xFF1E3A5F},
        {&AppColors::danger, 0xFFB42318, 0xFFF87171},
        {&AppColors::dangerContainer, 0xFFFEE2E2, 0xFF7F1D1D},
        {&AppColors::translucentSurface, 0xD9FFFFFF, 0xE61F1B16},
        {&AppColors::translucentBorder, 0x4DFFFFFF, 0x14FFFFFF},
        {&AppColors::shimmerBase, 0xFFF0EBE1, 0xFF2A251E},
        {&AppColors::shimmerHighlight, 0xFFFFFFFF, 0xFF4A433A},
        {&AppColors::shadow, 0x14000000, 0x66000000},
        {&AppColors::divider, 0xFFE7E1D5, 0xFF4A433A},
        {&AppColors::aiAccent, 0xFF8B5CF6, 0xFFA78BFA},
        {&AppColors::cardSurface, 0xFFFFFFFF, 0xFF1F1B16},
        {&AppColors::cardBorder, 0xFFE7E1D5, 0xFF4A433A},
        {&AppColors::accentSurface, 0xFFF0EDFF, 0xFF2D2A4A},
        {&AppColors::accentBorder, 0xFF3727BF, 0xFF958CF4},
        {&AppColors::controlFill, 0xFFF3EFE6, 0xFF2A251E},
        {&AppColors::dangerText, 0xFFB42318, 0xFFF87171},
        {&AppColors::infoText, 0xFF1D4ED8, 0xFF60A5FA},
        {&AppColors::aiAccentText, 0xFF6D28D9, 0xFFA78BFA},
        {&AppColors::controlBorder, 0xFF827C70, 0xFF8A8377},
    };
    static_assert(sizeof(rows) / sizeof(rows[0]) == AppColors::kTokenCount);
    for (const auto& r : rows) {
        EXPECT_EQ((AppColors::light().*r.token).value, r.light);
        EXPECT_EQ((AppColors::dark().*r.token).value, r.dark);
    }
}

TEST(AppColors, TranslucentTokensAreTheirBaseAtTheirOpacity) {
    EXPECT_EQ(Color(0xFFFFFFFF).withOpacity(0.85), AppColors::light().translucentSurface);
    EXPECT_EQ(Color(0xFF1F1B16).withOpacity(0.9), AppColors::dark().translucentSurface);
    EXPECT_EQ(Color(0xFFFFFFFF).withOpacity(0.3), AppColors::light().translucentBorder);
    EXPECT_EQ(Color(0xFFFFFFFF).withOpacity(0.08), AppColors::dark().translucentBorder);
    EXPECT_EQ(Color(0xFF000000).withOpacity(0.08), AppColors::light().shadow);
}

TEST(AppColors, LerpEnds) {
    const AppColors& l = AppColors::light();
    const AppColors& d = AppColors::dark();
    EXPECT_EQ(l.lerp(d, 0), l);
    EXPECT_EQ(l.lerp(d, 1), d);
    EXPECT_EQ(l.lerp(nullptr, 0.5), l);  // nothing to blend with
}

TEST(AppColors, LerpMovesEachChannelLinearly) {
    const AppColors mid = AppColors::light().lerp(AppColors::dark(), 0.5);
    // success: 0xFF10B981 -> 0xFF34D399: green halfway between 0xB9 and 0xD3.
    EXPECT_EQ(mid.success.green(), (0xB9 + 0xD3) / 2);
    EXPECT_EQ(mid.success.red(), (0x10 + 0x34) / 2);
    EXPECT_EQ(mid.success.alpha(), 0xFF);
    // Opacity is interpolated like the other channels.
    EXPECT_EQ(mid.shadow.alpha(), (0x14 + 0x66) / 2);
    EXPECT_EQ(mid.translucentBorder.alpha(), (0x4D + 0x14 + 1) / 2);
    EXPECT_EQ(mid.translucentSurface.alpha(), (0xD9 + 0xE6 + 1) / 2);
}

TEST(AppColors, CopyWithKeepsTheOthers) {
    AppColors::Changes ch;
    ch.success = Color(0xFF000001);
    const AppColors c = AppColors::light().copyWith(ch);
    EXPECT_EQ(c.success, Color(0xFF000001));
    EXPECT_EQ(c.warning, AppColors::light().warning);
}

TEST(Color, CssForms) {
    EXPECT_EQ(Color(0xFF3727BF).css(), "#3727bf");
    EXPECT_EQ(Color(0x80000000).css(), "rgba(0,0,0,0.502)");
    EXPECT_EQ(Color(0xFF3727BF).hex(), "0xFF3727BF");
}

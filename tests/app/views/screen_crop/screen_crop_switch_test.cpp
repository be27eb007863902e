#include <gtest/gtest.h>

#include "app/views/screen_crop/screen_crop_switch.h"

using quorvane::Flavor;

namespace {

struct SwitchCase {
    const char* setting;
    Flavor flavor;
    bool on;
};

TEST(ScreenCropSwitch, TheSettingIsTrimmedAndLowerCasedAndOtherwiseTheFlavourDecides) {
    const SwitchCase cases[] = {
        {"", Flavor::dev, true},       {"", Flavor::prod, false},       {"  TRUE  ", Flavor::prod, true},
        {"True", Flavor::dev, true},   {"1", Flavor::prod, true},       {" 0 ", Flavor::dev, false},
        {"0", Flavor::prod, false},    {"FALSE", Flavor::dev, false},   {"yes", Flavor::prod, false},
        {"yes", Flavor::dev, true},    {"\ttrue\n", Flavor::prod, true}, {"10", Flavor::prod, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quorvane::screenCropEnabledFor(c.flavor, c.setting), c.on)
            << "'" << c.setting << "' in " << quorvane::flavorName(c.flavor);
}

TEST(ScreenCropSwitch, ThisBuildLeavesItToTheFlavour) {
    EXPECT_EQ(quorvane::screenCropBuildSetting(), "");
    EXPECT_TRUE(quorvane::screenCropEnabledFor(Flavor::dev));
    EXPECT_FALSE(quorvane::screenCropEnabledFor(Flavor::prod));
}

}  // namespace

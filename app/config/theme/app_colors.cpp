#include "app/config/theme/app_colors.h"

namespace quorvane {

const AppColors& AppColors::light() {
    static const AppColors set{
#define QUORVANE_LIGHT(name, light, dark) Color(light),
        QUORVANE_APP_COLOR_TOKENS(QUORVANE_LIGHT)
#undef QUORVANE_LIGHT
    };
    return set;
}

const AppColors& AppColors::dark() {
    static const AppColors set{
#define QUORVANE_DARK(name, light, dark) Color(dark),
        QUORVANE_APP_COLOR_TOKENS(QUORVANE_DARK)
#undef QUORVANE_DARK
    };
    return set;
}

AppColors AppColors::copyWith(const Changes& c) const {
    AppColors out = *this;
#define QUORVANE_APPLY(name, light, dark) \
    if (c.name) out.name = *c.name;
    QUORVANE_APP_COLOR_TOKENS(QUORVANE_APPLY)
#undef QUORVANE_APPLY
    return out;
}

AppColors AppColors::lerp(const AppColors& other, double t) const {
    AppColors out = *this;
#define QUORVANE_LERP(name, light, dark) out.name = Color::lerp(name, other.name, t);
    QUORVANE_APP_COLOR_TOKENS(QUORVANE_LERP)
#undef QUORVANE_LERP
    return out;
}

}  // namespace quorvane

#include "devserver/profile_photos_seed.h"

#include <cairo.h>

#include <cmath>

#include "devserver/clock.h"
#include "devserver/demo_seed.h"
#include "platform/image/image_codec.h"

namespace quorvane::devserver {

namespace {

// A head and shoulders on a coloured field, as PNG.
std::string portraitPng(int side, double r, double g, double b) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.96, 0.86, 0.76);
    cairo_arc(cr, side / 2.0, side * 0.40, side * 0.18, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, r * 0.45, g * 0.45, b * 0.45);
    cairo_arc(cr, side / 2.0, side * 1.02, side * 0.38, M_PI, 2 * M_PI);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    return png;
}

struct PortraitColour {
    const char* member;
    double r, g, b;
};

constexpr PortraitColour kPortraits[] = {
    {"dana-reyes", 0.25, 0.52, 0.80},
    {"marcus-chen", 0.20, 0.62, 0.50},
    {"sam-okafor", 0.86, 0.52, 0.22},
    {"grace-liu", 0.62, 0.34, 0.72},
};

}  // namespace

ProfilePhotosSeed::ProfilePhotosSeed(AreaContext& context)
    : photos_(context.store.part<PhotoStore>()), clock_(context.clock ? context.clock : Clock(systemNow)) {}

std::vector<std::string> ProfilePhotosSeed::memberNames() {
    std::vector<std::string> out;
    for (const auto& p : kPortraits) out.emplace_back(p.member);
    return out;
}

std::string ProfilePhotosSeed::photoIdOf(const std::string& memberName) { return demoId("profile-photo", memberName); }

void ProfilePhotosSeed::seed(const SeedOptions&) {
    for (const auto& portrait : kPortraits) {
        const std::string owner = demoMemberId(portrait.member);
        StoredPhoto p;
        p.id = photoIdOf(portrait.member);
        p.ownerId = owner;
        p.parentId = owner;
        p.createdAt = clock_();
        p.contentType = "image/jpeg";
        p.isPrimary = true;
        p.finalized = true;
        const std::string png = portraitPng(512, portrait.r, portrait.g, portrait.b);
        const platform::image::Bytes drawn(png.begin(), png.end());
        // The tiers the photos area makes on upload, at the seed's size.
        for (auto [tier, width] : {std::pair{"original", 512}, std::pair{"medium", 512}, std::pair{"thumb", 400}}) {
            if (auto jpeg = platform::image::thumbnailJpeg(drawn, width, 88))
                p.objects[tier] = std::make_shared<const std::string>(jpeg->begin(), jpeg->end());
        }
        if (p.objects.count("original")) photos_.photos[p.id] = std::move(p);
    }
}

}  // namespace quorvane::devserver

#include "app/views/shared/avatar_crop/avatar_crop_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/base/hash.h"

namespace quorvane {

namespace {

double limitTo(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Limits that meet (a crop square as wide as the image) keep the middle.
double limitCentre(double v, double half, double extent) {
    if (extent - half < half) return extent / 2;
    return limitTo(v, half, extent - half);
}

}  // namespace

AvatarCropGeometry::AvatarCropGeometry(CropSize imageSize, int quarterTurns, double zoom, CropOffset center)
    : imageSize_(imageSize), quarterTurns_(((quarterTurns % 4) + 4) % 4), zoom_(zoom), center_(center) {
    *this = clamped();
}

AvatarCropGeometry AvatarCropGeometry::initial(CropSize imageSize) {
    return AvatarCropGeometry(imageSize, 0, 1, {imageSize.width / 2, imageSize.height / 2});
}

CropSize AvatarCropGeometry::rotatedSize() const {
    return quarterTurns_ % 2 ? CropSize{imageSize_.height, imageSize_.width} : imageSize_;
}

double AvatarCropGeometry::cropSide() const { return rotatedSize().shortestSide() / zoom_; }

CropRect AvatarCropGeometry::cropRect() const {
    const double side = cropSide();
    return {center_.dx - side / 2, center_.dy - side / 2, side, side};
}

int AvatarCropGeometry::outputSide() const {
    const double side = std::floor(rotatedSize().shortestSide() / zoom_);
    return static_cast<int>(limitTo(side, 1, kAvatarMaxOutputSide));
}

AvatarCropGeometry AvatarCropGeometry::zoomTo(double zoom, double viewportSide, CropOffset focal) const {
    const double z = limitTo(zoom, kAvatarMinZoom, kAvatarMaxZoom);
    const CropOffset point = center_ + focal / (viewportSide / cropSide());
    const double newSide = rotatedSize().shortestSide() / z;
    AvatarCropGeometry next(imageSize_, quarterTurns_, z, point - focal / (viewportSide / newSide));
    return next;
}

AvatarCropGeometry AvatarCropGeometry::panBy(CropOffset movement, double viewportSide) const {
    return copyWith(center_ - movement / (viewportSide / cropSide()));
}

AvatarCropGeometry AvatarCropGeometry::rotateClockwise() const {
    const double height = rotatedSize().height;
    return copyWith({height - center_.dy, center_.dx}, (quarterTurns_ + 1) % 4);
}

AvatarCropGeometry AvatarCropGeometry::copyWith(CropOffset center, std::optional<int> quarterTurns) const {
    return AvatarCropGeometry(imageSize_, quarterTurns.value_or(quarterTurns_), zoom_, center);
}

AvatarCropGeometry AvatarCropGeometry::clamped() const {
    AvatarCropGeometry out = *this;
    out.zoom_ = limitTo(zoom_, kAvatarMinZoom, kAvatarMaxZoom);
    const CropSize turned = out.rotatedSize();
    const double half = turned.shortestSide() / out.zoom_ / 2;
    out.center_ = {limitCentre(center_.dx, half, turned.width), limitCentre(center_.dy, half, turned.height)};
    return out;
}

std::string AvatarCropGeometry::toString() const {
    char text[200];
    std::snprintf(text, sizeof text, "AvatarCropGeometry(Size(%.1f, %.1f), turns: %d, zoom: %.2f, center: Offset(%.1f, %.1f))",
                  imageSize_.width, imageSize_.height, quarterTurns_, zoom_, center_.dx, center_.dy);
    return text;
}

std::size_t AvatarCropGeometry::hash() const {
    std::size_t h = 0;
    for (double v : {imageSize_.width, imageSize_.height, double(quarterTurns_), zoom_, center_.dx, center_.dy})
        h = platform::hashCombine(h, std::hash<double>{}(v));
    return h;
}

}  // namespace quorvane

#pragma once
// Which square of a photo becomes the avatar: the source size, clockwise
// quarter turns, a zoom of 1 to 5 and the crop centre in the pixels of the
// turned image. An immutable value; every operation answers a new one that
// keeps the crop square inside the image.
#include <cstddef>
#include <optional>
#include <string>

namespace quorvane {

struct CropSize {
    double width = 0;
    double height = 0;
    double shortestSide() const { return width < height ? width : height; }
    bool operator==(const CropSize&) const = default;
};

struct CropOffset {
    double dx = 0;
    double dy = 0;
    CropOffset operator+(CropOffset o) const { return {dx + o.dx, dy + o.dy}; }
    CropOffset operator-(CropOffset o) const { return {dx - o.dx, dy - o.dy}; }
    CropOffset operator/(double k) const { return {dx / k, dy / k}; }
    bool operator==(const CropOffset&) const = default;
};

struct CropRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const CropRect&) const = default;
};

inline constexpr double kAvatarMinZoom = 1.0;
inline constexpr double kAvatarMaxZoom = 5.0;
inline constexpr int kAvatarMaxOutputSide = 1024;

class AvatarCropGeometry {
public:
    AvatarCropGeometry(CropSize imageSize, int quarterTurns, double zoom, CropOffset center);

    // No turns, zoom 1, centred.
    static AvatarCropGeometry initial(CropSize imageSize);

    CropSize imageSize() const { return imageSize_; }
    int quarterTurns() const { return quarterTurns_; }
    double zoom() const { return zoom_; }
    CropOffset center() const { return center_; }

    CropSize rotatedSize() const;
    double cropSide() const;
    CropRect cropRect() const;
    // Never above 1024 and never enlarged; at least 1.
    int outputSide() const;

    // `focal`: from the viewport's centre, in logical pixels; the image
    // point under it stays there.
    AvatarCropGeometry zoomTo(double zoom, double viewportSide, CropOffset focal = {}) const;
    // A screen movement: dragging right moves the crop window left.
    AvatarCropGeometry panBy(CropOffset movement, double viewportSide) const;
    // A quarter turn; the image point at the centre stays there.
    AvatarCropGeometry rotateClockwise() const;

    std::string toString() const;
    std::size_t hash() const;
    bool operator==(const AvatarCropGeometry&) const = default;

private:
    AvatarCropGeometry copyWith(CropOffset center, std::optional<int> quarterTurns = std::nullopt) const;
    AvatarCropGeometry clamped() const;

    CropSize imageSize_;
    int quarterTurns_ = 0;
    double zoom_ = 1;
    CropOffset center_;
};

}  // namespace quorvane

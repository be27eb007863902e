#pragma once
// The pixels behind the avatar crop: the source decoded with a size cap,
// the preview drawn through the geometry, the chosen square rendered at
// its output size, read back as straight RGBA and encoded as JPEG on a
// worker of its own.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/views/shared/avatar_crop/avatar_crop_geometry.h"
#include "platform/async/future.h"

namespace quorvane {

using AvatarBytes = std::vector<std::uint8_t>;

inline constexpr int kAvatarSourceMaxSide = 3072;
inline constexpr int kAvatarJpegQuality = 85;
// Refused from the header before any pixel is decoded.
inline constexpr std::uint64_t kAvatarSourceMaxPixels = 100'000'000;

// An image surface (ARGB32, premultiplied, native order) of the decoded,
// upright source, with halved copies for a cheap preview at small scales.
class AvatarSourceImage {
public:
    explicit AvatarSourceImage(cairo_surface_t* surface);  // takes the reference
    ~AvatarSourceImage();
    AvatarSourceImage(const AvatarSourceImage&) = delete;
    AvatarSourceImage& operator=(const AvatarSourceImage&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    cairo_surface_t* surface() const { return levels_.front(); }
    // The smallest copy still at least `scale` × the full size (scale ≤ 1),
    // with its size relative to the full one.
    cairo_surface_t* levelFor(double scale, double& levelScale) const;
    std::size_t levelCount() const { return levels_.size(); }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<cairo_surface_t*> levels_;
};
using AvatarSource = std::shared_ptr<const AvatarSourceImage>;

// A rendered square, ARGB32 premultiplied like any cairo image surface.
using AvatarRendered = std::shared_ptr<cairo_surface_t>;

// On the calling thread: header, pixel cap, shrink on load so the longer
// side is at most 3072, orientation applied. Throws on undecodable bytes.
AvatarSource decodeAvatarSourceSync(const AvatarBytes& bytes);
// The same on the imaging workers.
platform::Future<AvatarSource> decodeAvatarSource(AvatarBytes bytes);

enum class AvatarFilterQuality { low, medium, high };

// Draws `image` turned by `quarterTurns` so that it fills (0,0)-(W,H) of
// the turned size. `screenScale`, the device pixels per source pixel, picks
// the halved copy to draw from.
void paintRotatedAvatarSource(cairo_t* cr, const AvatarSourceImage& image, int quarterTurns,
                              AvatarFilterQuality filterQuality = AvatarFilterQuality::medium,
                              double screenScale = 1.0);

// The editor's preview: the source through the geometry on black, dimmed
// outside the circle, the circle outlined.
struct AvatarCropPainter {
    AvatarSource image;
    AvatarCropGeometry geometry;
    double viewportSide = 1;

    void paint(cairo_t* cr, double width, double height) const;
    bool shouldRepaint(const AvatarCropPainter& old) const {
        return image != old.image || !(geometry == old.geometry) || viewportSide != old.viewportSide;
    }
};

// Synchronous, on any thread: a white square of `outputSide` with the crop
// drawn at high quality.
AvatarRendered renderAvatarCropSync(const AvatarSourceImage& image, const AvatarCropGeometry& geometry);
platform::Future<AvatarRendered> renderAvatarCrop(AvatarSource image, AvatarCropGeometry geometry);

// Straight RGBA, rows top to bottom; none when the surface gives no pixels.
std::optional<AvatarBytes> readAvatarRgba(cairo_surface_t* surface);

struct AvatarJpegRequest {
    AvatarBytes rgba;
    int width = 0;
    int height = 0;
    int quality = kAvatarJpegQuality;
};

// Baseline JPEG of the request's pixels; throws when encoding fails.
AvatarBytes encodeRgbaToJpegSync(const AvatarJpegRequest& request);
// The same on a worker thread started for this encode.
platform::Future<AvatarBytes> encodeRgbaToJpeg(AvatarBytes rgba, int width, int height);
// Reads the pixels back ("could not read the cropped pixels" when none
// come) and encodes them.
platform::Future<AvatarBytes> encodeAvatarJpeg(AvatarRendered image);

}  // namespace quorvane

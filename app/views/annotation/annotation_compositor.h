#pragma once
// Burns a drawing into the full-size photo: decoded upright, painted at the
// photo's own pixel size with the strokes scaled from the size they were
// drawn at, and encoded as JPEG (quality 92) without the source's metadata.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/views/annotation/annotation_drawing.h"
#include "platform/async/future.h"

typedef struct _cairo cairo_t;

namespace quorvane {

inline constexpr int kAnnotatedJpegQuality = 92;

// Runs on the imaging workers; none when nothing was measured, the bytes do
// not decode or encoding fails.
platform::Future<std::optional<std::vector<std::uint8_t>>> compositeAnnotation(AnnotationDrawing drawing,
                                                                              std::vector<std::uint8_t> imageBytes);

// The same, synchronously, for the worker and the benchmark.
std::optional<std::vector<std::uint8_t>> compositeAnnotationNow(const AnnotationDrawing& drawing,
                                                               const std::vector<std::uint8_t>& imageBytes);

// Paints one pen layer in the canvas's current units: segments 5 wide with
// butt caps and miter joins, a dot of radius 2.5 at the start of every
// segment and a lone dot for a tap.
void paintSignatureLayer(cairo_t* cr, const AnnotationPenLayer& layer);

}  // namespace quorvane

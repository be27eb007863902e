#pragma once
// One decoded picture drawn with fit "cover" (or "contain"), clipped to a
// circle or a rounded rectangle, at an opacity that can fade in.
#include <gtkmm/drawingarea.h>

#include <memory>
#include <optional>

#include "platform/image/image_memory_cache.h"
#include "platform/ui/kept_surface.h"
#include "platform/ui/tween.h"

namespace quorvane {

enum class ImageShape { circle, rectangle };
// cover: the box filled, the overflow cut; contain: the whole picture inside.
enum class ImageFit { cover, contain };

class ImageCanvas : public Gtk::DrawingArea {
public:
    ImageCanvas(ImageShape shape, double cornerRadius);
    ~ImageCanvas() override;

    void setImage(std::shared_ptr<const platform::image::DecodedImage> image);
    const std::shared_ptr<const platform::image::DecodedImage>& image() const { return image_; }
    // Opacity 0 until fadeIn; `immediate` shows it at once. Answers when the
    // fade ends (cancelled by another fade).
    platform::Future<platform::TweenEnd> fadeIn(platform::Duration duration, bool immediate);
    void setShownOpacity(double opacity);
    void setFit(ImageFit fit);
    ImageFit fit() const { return fit_; }
    ImageShape shape() const { return shape_; }
    double cornerRadius() const { return cornerRadius_; }
    // Where the picture is drawn, in the canvas's own coordinates, within
    // its allocation; none before a picture is set or the canvas has a size.
    std::optional<Gdk::Rectangle> drawnArea() const;
    double shownOpacity() const { return opacity_; }

    // How many times the picture was scaled and clipped onto a kept copy.
    int copiesMade() const { return copiesMade_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_unmap() override;

private:
    void drawPicture(cairo_t* cr, double w, double h, double opacity) const;

    ImageShape shape_;
    double cornerRadius_;
    std::shared_ptr<const platform::image::DecodedImage> image_;
    cairo_surface_t* surface_ = nullptr;
    double opacity_ = 1.0;
    ImageFit fit_ = ImageFit::cover;
    platform::Tween fade_;
    // The picture scaled and clipped to the canvas once: a feed photo is
    // drawn with every scrolled frame, and scaling it afresh each time is
    // most of what the display does for the frame.
    platform::KeptSurface kept_;
    int copiesMade_ = 0;
};

}  // namespace quorvane

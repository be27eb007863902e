#pragma once
// A staged photo drawn from bytes already read: decoded on the imaging
// workers no larger than twice the box it is shown in (never at full
// resolution), fitted whole or filling the box, the previous picture kept
// while new bytes decode, and the undecodable placeholder when they do not.
#include <cairo.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/async/lifetime.h"

namespace quorvane {

using PhotoBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The box shown when staged bytes are not an image the app can draw.
class UndecodableImagePlaceholder : public Gtk::Box {
public:
    static constexpr const char* kKey = "undecodable-image-placeholder";
    explicit UndecodableImagePlaceholder(bool compact);
    bool compact() const { return compact_; }

private:
    bool compact_;
};

enum class PictureFit { contain, cover };

class StagedPhotoPicture : public Gtk::Box {
public:
    StagedPhotoPicture(PictureFit fit, bool compactPlaceholder, double cornerRadius);
    ~StagedPhotoPicture() override;

    // None: the spinner. The same bytes again change nothing.
    void setBytes(PhotoBytes bytes);
    enum class Shown { loading, image, undecodable };
    Shown shown() const { return shown_; }
    // Pixel width of the decoded picture (0 before one).
    int decodedWidth() const { return decodedWidth_; }
    // The picture has been painted at least once.
    bool painted() const { return painted_; }
    // Runs once after the first paint of a picture (benchmarks).
    void onFirstPaint(std::function<void()> f) { firstPaint_ = std::move(f); }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    class Canvas;
    void decode(int wanted);
    int wantedWidth(int width, int height) const;
    void showSurface(cairo_surface_t* surface);
    void showUndecodable();
    void showSpinner();
    void painting();

    PictureFit fit_;
    bool compact_;
    double radius_;
    PhotoBytes bytes_;
    Shown shown_ = Shown::loading;
    Canvas* canvas_ = nullptr;
    Gtk::Widget* other_ = nullptr;
    int decodedWidth_ = 0;
    int requestedWidth_ = 0;
    int generation_ = 0;
    bool painted_ = false;
    std::function<void()> firstPaint_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

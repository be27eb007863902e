#pragma once
// The avatar crop dialog: decodes the photo, lets the member move, zoom
// and turn it under a circle, and closes with a square JPEG file, a cancel
// or a failure. An in-window modal layer that a click beside it does not
// close; Escape closes it without a result (a cancel).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/scale.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "app/models/photo/picked_file.h"
#include "app/views/shared/avatar_crop/avatar_crop_render.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace quorvane {

struct AvatarCropped {
    PickedFile file;
};
struct AvatarCropCancelled {};
struct AvatarCropFailed {
    std::exception_ptr error;
};
using AvatarCropOutcome = std::variant<AvatarCropped, AvatarCropCancelled, AvatarCropFailed>;

using AvatarCropSave = std::function<platform::Future<PickedFile>(AvatarBytes)>;

// Writes the JPEG as a new 0600 file under a name of ours in the session's
// private temporary directory. The screen that receives it removes it
// once done; sign-out removes whatever is left.
platform::Future<PickedFile> saveAvatarCropJpeg(AvatarBytes jpeg);

inline constexpr const char* kAvatarCropDefaultTitle = "Adjust photo";

platform::Future<AvatarCropOutcome> showAvatarCropDialog(Gtk::Widget& context, platform::Future<AvatarBytes> source,
                                                         std::string title = kAvatarCropDefaultTitle,
                                                         AvatarCropSave save = saveAvatarCropJpeg);

// GDK reports wheel movement in steps (one per notch, fractions from
// touchpads), not pixels; each step counts as this many logical pixels.
inline constexpr double kAvatarWheelPixelsPerStep = 50.0;
// e^(−dy / 400): scrolling up (negative dy) zooms in.
double avatarWheelZoomFactor(double dyLogicalPixels);
// The shorter side of the crop area less 32, limited to 120..480.
double avatarViewportSide(double areaWidth, double areaHeight);
// The geometry a key gives, or none for a key the editor passes on.
std::optional<AvatarCropGeometry> avatarKeyAction(const AvatarCropGeometry& geometry, unsigned keyval,
                                                  double viewportSide);

struct AvatarCropFrame {
    bool fullWindow = false;
    int width = 0;
    int height = 0;
};
// From 600 logical pixels of width: 480 wide, 0.9 of the height up to 720;
// below that the whole window.
AvatarCropFrame avatarCropFrameFor(int windowWidth, int windowHeight);

class AvatarCropEditor : public Gtk::Box {
public:
    struct Params {
        AvatarSource image;
        std::function<void(AvatarCropGeometry)> onExport;
        std::function<void()> onCancel;
        std::string title = kAvatarCropDefaultTitle;
        bool busy = false;
    };
    explicit AvatarCropEditor(Params params);
    ~AvatarCropEditor() override;

    const AvatarCropGeometry& geometry() const { return geometry_; }
    double viewportSide() const { return viewportSide_; }
    bool busy() const { return params_.busy; }
    void setBusy(bool busy);
    // Ignored while busy or when equal to the current one.
    void apply(const AvatarCropGeometry& next);
    // Every zoom by a factor: about the centre.
    void zoomBy(double factor);

    // What the gestures feed: points in the area's own coordinates.
    void scaleStart(CropOffset focal);
    void scaleUpdate(CropOffset focal, double scale, int pointers);
    // A wheel movement in logical pixels at `pointer`.
    void wheel(double dyLogicalPixels, CropOffset pointer);
    bool key(unsigned keyval);

    Gtk::DrawingArea& area() { return area_; }
    Gtk::Scale& slider() { return slider_; }
    Gtk::Button& zoomOutButton() { return zoomOut_; }
    Gtk::Button& zoomInButton() { return zoomIn_; }
    Gtk::Button& rotateButton() { return rotate_; }
    Gtk::Button& cancelButton() { return cancel_; }
    Gtk::Button& confirmButton() { return confirm_; }
    // The slider's accessible reading ("Zoom 150 percent").
    std::string sliderReading() const;

private:
    void refresh();
    bool draw(const Cairo::RefPtr<Cairo::Context>& cr);
    CropOffset areaCentre() const;

    Params params_;
    AvatarCropGeometry geometry_;
    double viewportSide_ = 1;
    double gestureZoom_ = 1;
    CropOffset lastFocal_;
    bool quiet_ = false;
    bool pinching_ = false;

    Gtk::DrawingArea area_;
    Gtk::Scale slider_;
    Gtk::Button zoomOut_, zoomIn_, rotate_, cancel_, confirm_;
    Gtk::Box confirmContent_;
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    Glib::RefPtr<Gtk::GestureZoom> pinch_;
    platform::WidgetLifetime lifetime_;
};

// Covers its whole layer and places the dialog's surface inside by the
// layer's size, so the window's own size never waits on the dialog's.
class AvatarCropDialog : public Gtk::EventBox {
public:
    using Close = std::function<void(AvatarCropOutcome)>;
    AvatarCropDialog(platform::Future<AvatarBytes> source, std::string title, AvatarCropSave save, Close close);
    ~AvatarCropDialog() override;

    bool decoded() const { return image_ != nullptr; }
    bool busy() const { return busy_; }
    int exportsStarted() const { return exportsStarted_; }
    AvatarCropEditor* editor() const { return editor_; }
    const AvatarCropFrame& frame() const { return frame_; }
    // The visible dialog ("avatar_crop_dialog").
    Gtk::EventBox& surface() { return surface_; }

    void cancel();
    void exportCrop(AvatarCropGeometry geometry);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    platform::Future<void> load(platform::Future<AvatarBytes> source);
    platform::Future<void> runExport(AvatarCropGeometry geometry);
    void finish(AvatarCropOutcome outcome);
    void showEditor();

    std::string title_;
    AvatarCropSave save_;
    Close close_;
    AvatarSource image_;
    bool busy_ = false;
    int exportsStarted_ = 0;
    AvatarCropFrame frame_;
    Gtk::EventBox surface_;
    Gtk::Box column_;
    AvatarCropEditor* editor_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

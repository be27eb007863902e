#pragma once
// The crop page itself: four corner handles over the photo, the straightened
// preview, and the choice between the cropped and the unchanged photo.
#include <gtkmm/aspectframe.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/views/screen_crop/screen_crop_flow.h"
#include "platform/ui/image_decode.h"
#include "platform/async/lifetime.h"

namespace quorvane {

inline constexpr const char* kScreenCropTitle = "Crop to screen";
inline constexpr const char* kScreenCropPreviewTitle = "Check the crop";
inline constexpr const char* kScreenCropReminderText =
    "Crop to the lips and teeth. On screen photos, hide or crop out names, dates, and other patient details "
    "before posting.";
inline constexpr const char* kScreenCropFailedText =
    "This photo could not be opened for cropping. You can still use the original.";
inline constexpr const char* kScreenCropFoundText = "Screen edges found. Drag the corners to adjust.";
inline constexpr const char* kScreenCropManualText = "Drag the corners to the edges of the screen or film.";
inline constexpr const char* kScreenCropCrossedText =
    "The corners are crossed. Drag them back around the screen or film.";
inline constexpr const char* kScreenCropWarpFailedText = "Could not crop this photo. Try again.";

// The outline of a quadrilateral that is not convex.
inline constexpr std::uint32_t kScreenCropCrossedOutline = 0xFFF44336;
// A press of an arrow key on a focused handle, and with Shift.
inline constexpr double kScreenCropKeyStep = 0.01;
inline constexpr double kScreenCropShiftKeyStep = 0.05;

// "Top-left corner", "Top-right corner", ...
const char* screenCropCornerName(int corner);
// The status line over the corner editor.
const char* screenCropStatusText(const CropQuad& quad, bool detected);

// One corner's 48 by 48 touch area; focusable, arrow keys move it.
class ScreenCropHandle : public Gtk::DrawingArea {
public:
    using Move = std::function<void(int corner, double dx, double dy)>;
    ScreenCropHandle(int corner, std::function<std::pair<double, double>()> editorSize, Move onMove);
    void setEnabled(bool on) { enabled_ = on; }
    void setRingColor(std::uint32_t argb);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    int corner_;
    std::function<std::pair<double, double>()> editorSize_;
    Move onMove_;
    bool enabled_ = true;
    std::uint32_t ring_ = 0xFF1565C0;
    std::optional<std::pair<double, double>> lastRoot_;
};

// The preview stretched to its box, the darkened surround and outline, and
// the four handles over them.
class ScreenCropCornerEditor : public Gtk::Overlay {
public:
    // `aspect` is the photo's width over its height.
    ScreenCropCornerEditor(const std::vector<std::uint8_t>& previewJpeg, double aspect, CropQuad quad,
                           ScreenCropHandle::Move onMove);

    void setQuad(const CropQuad& quad);
    void setDragEnabled(bool on);
    const CropQuad& quad() const { return quad_; }
    std::uint32_t outlineColor() const { return outline_; }
    ScreenCropHandle& handle(int corner) { return *handles_[static_cast<std::size_t>(corner)]; }
    // The box the photo is drawn in, in the editor's coordinates.
    Gdk::Rectangle imageBox() const;

private:
    bool paint(const Cairo::RefPtr<Cairo::Context>& cr);
    bool placeHandle(Gtk::Widget* widget, Gdk::Rectangle& allocation);
    void refreshColors();

    CropQuad quad_;
    std::uint32_t outline_ = 0;
    platform::PixbufPtr image_;
    Gtk::AspectFrame frame_;
    Gtk::DrawingArea painter_;
    std::array<std::unique_ptr<ScreenCropHandle>, 4> handles_;
};

class ScreenCropPage : public Gtk::Box {
public:
    enum class Phase { loading, failed, adjust, warping, preview };
    using Close = std::function<void(ScreenCropResult)>;

    ScreenCropPage(ScreenCropOperations operations, std::vector<std::uint8_t> bytes, bool detect,
                   std::optional<ScreenCropPrepared> prepared, Close onClose);
    ~ScreenCropPage() override;

    Phase phase() const { return phase_; }
    const CropQuad& quad() const { return quad_; }
    const CropQuad& startQuad() const { return start_; }
    ScreenCropCornerEditor* editor() { return editor_; }

    // A corner moved by (dx, dy) in the photo's units; only while adjusting.
    void moveCorner(int corner, double dx, double dy);
    platform::Future<void> previewCrop();
    void adjust();
    void reset();
    void useCrop();
    void keepOriginal();

    Gtk::Label& title() { return title_; }
    Gtk::Label& status() { return status_; }
    Gtk::Button& closeButton() { return close_; }
    Gtk::Button& resetButton() { return reset_; }
    Gtk::Button& keepButton() { return keep_; }
    Gtk::Button& previewButton() { return preview_; }
    Gtk::Button& adjustButton() { return adjust_; }
    Gtk::Button& useButton() { return use_; }

private:
    platform::Future<void> prepare();
    void ready(ScreenCropPrepared prepared);
    void setPhase(Phase phase);
    void refresh();
    void finish(ScreenCropResult result);
    bool paintResult(const Cairo::RefPtr<Cairo::Context>& cr);

    ScreenCropOperations operations_;
    std::vector<std::uint8_t> bytes_;
    bool detect_;
    Close onClose_;
    Phase phase_ = Phase::loading;
    std::optional<ScreenCropPrepared> prepared_;
    CropQuad start_ = CropQuad::inset();
    CropQuad quad_ = CropQuad::inset();
    std::optional<std::vector<std::uint8_t>> result_;
    platform::PixbufPtr resultImage_;
    bool closed_ = false;

    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Button close_;
    Gtk::Label title_;
    Gtk::Box reminder_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Stack body_;
    Gtk::Spinner loading_;
    Gtk::Label failed_;
    Gtk::Box adjustBox_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Label status_;
    Glib::RefPtr<Gtk::CssProvider> statusCss_;
    ScreenCropCornerEditor* editor_ = nullptr;
    Gtk::DrawingArea resultArea_;
    Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Button reset_{"Reset"};
    Gtk::Button keep_{"Keep original"};
    Gtk::Button preview_;
    Gtk::Stack previewFace_;
    Gtk::Label previewLabel_{"Preview crop"};
    Gtk::Spinner previewSpinner_;
    Gtk::Button adjust_{"Adjust"};
    Gtk::Button use_{"Use cropped photo"};
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

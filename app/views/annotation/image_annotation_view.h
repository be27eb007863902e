#pragma once
// The drawing editor over one staged file or one stored photo: pen layers by
// colour, Undo, the colour strip and Save. What Save means is the caller's.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/models/photo/photo_model.h"
#include "app/models/photo/picked_file.h"
#include "app/views/annotation/annotation_drawing.h"
#include "platform/async/future.h"
#include "platform/ui/drawing_pad.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class SignedNetworkImage;

// The one name the drawing canvas carries: at most one editor is open.
inline constexpr const char* kAnnotatedImageKey = "annotated-image";

inline constexpr std::array<std::uint32_t, 9> kPenColors = {0x000000, 0xF44336, 0xFF9800, 0xFFEB3B, 0x4CAF50,
                                                           0x2196F3, 0x3F51B5, 0x9C27B0, 0xFFFFFF};
inline constexpr std::uint32_t kDefaultPenColor = 0xF44336;

// The strip's colour at `y` pixels below its top.
int penColorIndexAt(double y);
// Black on a light pen colour, white on a dark one.
bool penIconIsDark(std::uint32_t rgb);

// The pen button in the selected colour and, above it when open, the
// vertical strip of the nine colours; a drag along the strip picks.
class PenColorPicker : public Gtk::Box {
public:
    PenColorPicker(std::uint32_t color, std::function<void(std::uint32_t)> onChanged);
    std::uint32_t selectedColor() const { return selected_; }
    bool stripOpen() const { return strip_.get_visible(); }
    Gtk::DrawingArea& strip() { return strip_; }
    Gtk::Button& penButton() { return pen_; }
    // What a drag on the strip does at `y`.
    void dragStripTo(double y);

private:
    void showSelected();
    std::uint32_t selected_;
    std::function<void(std::uint32_t)> onChanged_;
    Gtk::DrawingArea strip_;
    Gtk::Button pen_;
    Gtk::DrawingArea penSwatch_;
    bool dragging_ = false;
};

class ImageAnnotationView : public Gtk::Box {
public:
    using SaveDrawing = std::function<platform::Future<void>(AnnotationDrawing)>;
    using Save = std::function<platform::Future<void>()>;
    ImageAnnotationView(PickedFile file, std::string semanticLabel, SaveDrawing onSaveDrawing, Save onSave = {});
    // A stored photo: its decoded bytes, or else its signed full-size URL.
    // Without a container the editor takes the one above it once shown.
    ImageAnnotationView(PhotoModel photo, std::string semanticLabel, SaveDrawing onSaveDrawing, Save onSave = {},
                        platform::ProviderContainer* container = nullptr);
    ~ImageAnnotationView() override;

    bool hasMarks() const;
    std::size_t layerCount() const { return layers_.size(); }
    const std::optional<std::pair<double, double>>& measuredSize() const { return measured_; }
    std::uint32_t lastLayerColor() const { return layers_.back().color; }
    platform::ui::DrawingPad* lastPad() { return layers_.back().pad.get(); }
    bool saving() const { return saving_; }

    void updateSignatureController(std::uint32_t color);
    void undo();
    // A failure of the callback comes back through the future.
    platform::Future<void> handleSave();
    AnnotationDrawing drawing() const;

    // How many editors exist: at most one is open at a time.
    static int mountedCount();
    platform::WidgetLifetime::Token lifetimeToken() const { return lifetime_.token(); }
    // The stored photo's view when its decoder had no bytes.
    SignedNetworkImage* networkImage() const { return network_; }
    bool loadingShown() const { return spinner_.get_visible(); }
    bool loadErrorShown() const { return loadError_.get_visible(); }

    Gtk::Button& saveButton() { return save_; }
    Gtk::Button& undoButton() { return undo_; }
    PenColorPicker& picker() { return *picker_; }

private:
    struct Layer {
        std::uint32_t color = kDefaultPenColor;
        std::unique_ptr<platform::ui::DrawingPad> pad;
    };
    Layer makeLayer(std::uint32_t color);
    void showPad(Layer& layer);
    void refresh();
    void build(const std::string& semanticLabel);
    void loadImage();
    void decodeForDisplay(std::vector<std::uint8_t> bytes);
    void imageLoaded(std::optional<std::vector<std::uint8_t>> rgba, int width, int height);
    void watchDecoder(platform::ProviderContainer& container);
    void showNetworkImage();
    void networkFrame();
    void showLoadError();
    void stopSpinner();
    void measureOnce();
    bool drawImage(const Cairo::RefPtr<Cairo::Context>& cr);

    std::optional<PickedFile> file_;
    std::optional<PhotoModel> photo_;
    bool decoderWatched_ = false;
    SaveDrawing onSaveDrawing_;
    Save onSave_;
    std::vector<Layer> layers_;
    std::optional<std::pair<double, double>> measured_;
    bool saving_ = false;
    bool measureScheduled_ = false;
    cairo_surface_t* image_ = nullptr;
    // Pixels of the image on show, whichever view draws it.
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    SignedNetworkImage* network_ = nullptr;

    Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label title_{"Annotate"};
    Gtk::Button save_{"Save"};
    Gtk::Overlay canvas_;
    Gtk::DrawingArea imageArea_;
    Gtk::Box loadError_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Spinner spinner_;
    Gtk::Box tools_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Button undo_;
    std::unique_ptr<PenColorPicker> picker_;
    platform::WidgetLifetime lifetime_;

protected:
    void on_map() override;
};

}  // namespace quorvane

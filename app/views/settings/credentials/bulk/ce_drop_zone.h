#pragma once
// The place a page keeps for CE certificates: files dragged from the file
// manager and dropped on it, or picked through it, start one capture. It
// takes no space while the CE front door is off.
#include <gdkmm/rgba.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/views/photo/dropped_files.h"
#include "app/views/settings/credentials/bulk/ce_capture_start.h"
#include "app/views/settings/credentials/bulk/ce_file_sources.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/ui/tween.h"

namespace platform {
class FileDropTarget;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

inline constexpr int kMaxCeDropFiles = 100;

struct CeDropCollected {
    // At most 100, in drop order, files inside dropped folders included.
    std::vector<PickedFile> accepted;
    // Certificate files seen, past the cap too.
    int found = 0;
};

// The certificate files of a drop, dropped folders walked from the disk.
platform::Future<CeDropCollected> collectCeDrop(std::vector<DroppedItem> items);

// The zone's rounded, dashed outline over its fill: dashes of 7 every 12
// along the outline, inset by half the stroke.
class CeDashedBorder : public Gtk::Box {
public:
    static constexpr double kDash = 7;
    static constexpr double kEvery = 12;
    static constexpr double kRadius = 12;

    CeDashedBorder();

    // Moves to the look over 200 ms; at once when `animate` is false or
    // the desktop asks for reduced motion.
    void setLook(const Gdk::RGBA& stroke, double width, const Gdk::RGBA& fill, bool animate = true);
    // The look as drawn now.
    const Gdk::RGBA& stroke() const { return now_.stroke; }
    double strokeWidth() const { return now_.width; }
    const Gdk::RGBA& fill() const { return now_.fill; }
    bool animating() const { return tween_.running(); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    struct Look {
        Gdk::RGBA stroke;
        double width = 1.5;
        Gdk::RGBA fill;
    };
    Look from_;
    Look to_;
    Look now_;
    platform::Tween tween_;
};

class CeDropZone : public Gtk::Box {
public:
    // Opens the file dialog as a tap on the zone does.
    using Open = std::function<void()>;
    // The host's own content in place of the default zone.
    using Builder = std::function<Gtk::Widget*(Open open)>;
    using Start = std::function<void(Gtk::Widget& context, CeCaptureOptions options)>;
    using Read = std::function<platform::Future<CeReadFiles>(std::vector<CeFileHandle> handles)>;

    struct Params {
        // The capture's source: "home", "this_week", "vault_overview" or "vault_ce_tab".
        std::string source;
        // Called whenever the member opens the file dialog from the zone, never on a drop.
        std::function<void()> onOpen;
        Builder builder;
        // None: startCeCapture.
        Start start;
        // None: readCeFiles.
        Read read;
        // None: the provider scope found once the zone is shown.
        platform::ProviderContainer* container = nullptr;
    };

    explicit CeDropZone(Params params);
    ~CeDropZone() override;

    const std::string& source() const { return params_.source; }
    bool dragging() const { return dragging_; }
    // Whether the front door is on, so the zone shows.
    bool zoneShown() const { return shown_; }
    // A tap, "Browse" or the host's open action.
    void open();
    // Files dropped on the zone, as the window delivered them.
    void drop(std::vector<DroppedItem> items);

    // The default zone's parts; null with a builder.
    Gtk::Button* area() const { return area_; }
    Gtk::Button* browseButton() const { return browse_; }
    Gtk::Button* driveButton() const { return drive_; }
    CeDashedBorder* border() const { return border_; }

protected:
    void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
    void on_style_updated() override;

private:
    void attach(platform::ProviderContainer& container);
    void render();
    void setDragging(bool dragging);
    void restyle(bool animate);
    void say(const std::string& message);
    void startWith(std::vector<CeCaptureFile> files);
    void openDrive();
    static platform::Future<void> runDrop(CeDropZone* self, platform::WidgetLifetime::Token alive,
                                          std::vector<DroppedItem> items);
    static platform::Future<void> runDrive(CeDropZone* self, platform::WidgetLifetime::Token alive);

    Params params_;
    platform::ProviderContainer* container_ = nullptr;
    bool shown_ = false;
    bool dragging_ = false;
    Gtk::Widget* content_ = nullptr;
    Gtk::Button* area_ = nullptr;
    Gtk::Button* browse_ = nullptr;
    Gtk::Button* drive_ = nullptr;
    CeDashedBorder* border_ = nullptr;
    std::unique_ptr<platform::FileDropTarget> target_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

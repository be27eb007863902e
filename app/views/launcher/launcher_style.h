#pragma once
// The launcher's look: its colour tokens, the round button, the assistant's
// mark and the shrinking of the button while the member scrolls down.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/config/theme/color_scheme.h"
#include "app/views/launcher/launcher_model.h"
#include "platform/ui/kept_surface.h"
#include "platform/ui/transform_bin.h"
#include "platform/ui/tween.h"
#include "platform/async/lifetime.h"

namespace quorvane {

struct LauncherShadow {
    Color color;
    double dx = 0, dy = 0, blur = 0, spread = 0;
    bool operator==(const LauncherShadow&) const = default;
};

struct LauncherStyle {
    Color accent, onAccent, surface, onSurface, muted, tint, border;
    Color pillBorder = 0x1FFFFFFF;
    LauncherShadow pillShadow{0x593727BF, 0, 8, 32, 0};
    Color focusRing = 0xFF4A38E0;
    // Sizes that never vary with the theme.
    double pillSize = 48, compactPillSize = 36, markSize = 22, compactMarkSize = 16, narrowRightMargin = 16,
           wideRightMargin = 24, minBottomInset = 12, extraBottomInset = 0, sheetTileHeight = 76, bottomGap = 16,
           compactHeroMarkSize = 36, tapTarget = 48, popoverMaxWidth = 380, sheetMaxWidth = 480, focusRingWidth = 2,
           borderWidth = 2;
    bool operator==(const LauncherStyle&) const = default;

    static LauncherStyle fromTheme(const ColorScheme& scheme);
    // From the theme the widget's scope shows (light without a scope).
    static LauncherStyle of(Gtk::Widget& widget);
};

// The assistant's mark: a tooth with a four-pointed sparkle in a 24 box.
class LauncherMark : public Gtk::DrawingArea {
public:
    LauncherMark(Color color, double size);
    void setColor(Color color);
    void setSize(double size);
    // The scale that fits the 24 box into a paint area.
    static double scaleFor(double width, double height) { return std::min(width, height) / 24.0; }
    static void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, Color color);
    static const char* toothPath();
    static const char* sparklePath();

    // How many times the mark was drawn rather than painted from its copy.
    int marksMade() const { return marksMade_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    Color color_;
    // Its many-sided shapes drawn once per colour and size: the mark stands
    // over the feed with the pill.
    platform::KeptSurface kept_;
    Color keptColor_;
    int marksMade_ = 0;
};

// The round button: 48 across (36 compact) at the bottom-right corner of
// its 48 square, a focus ring 4 outside it, the mark pressed to 0.88.
class LauncherPill : public Gtk::Button {
public:
    struct Params {
        LauncherStyle style;
        std::function<void()> onTap;
        bool open = false;
        bool compact = false;
        std::string semanticLabel;
    };
    explicit LauncherPill(Params params);
    ~LauncherPill() override;

    void update(const LauncherStyle& style, bool open, bool compact);
    double circleDiameter() const { return diameter_; }
    double markScale() const { return markBin_->target().scale; }
    bool pressed() const { return pressed_; }
    bool focusRingShown() const { return focused_; }
    // The circle in this widget's coordinates.
    Gdk::Rectangle circle() const;
    // How many times the disc was drawn rather than painted from its copy.
    int discsMade() const { return discsMade_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_clicked() override;

private:
    void setDiameter(double d);
    void stateChanged();
    void drawDisc(const Cairo::RefPtr<Cairo::Context>& cr) const;
    // The disc with its shadow and focus ring, drawn once per look and size:
    // the pill stands over the feed and is drawn with every scrolled frame.
    platform::KeptSurface kept_;
    double keptDiameter_ = 0;
    bool keptFocused_ = false;
    LauncherStyle keptStyle_;
    int discsMade_ = 0;
    Params params_;
    double diameter_;
    double from_ = 0, to_ = 0;
    bool focused_ = false;
    bool pressed_ = false;
    LauncherMark* mark_ = nullptr;
    platform::TransformBin* markBin_ = nullptr;
    platform::Tween size_;
    platform::WidgetLifetime lifetime_;
};

// A flag with listeners.
class CompactFlag {
public:
    bool value() const { return value_; }
    void set(bool v);
    std::function<void()> listen(std::function<void()> f);

private:
    bool value_ = false;
    ChangeListeners listeners_;
};

// Around the launcher layer: a scroll down in any scrolled window below
// sets the compact flag, a scroll up clears it.
class LauncherScrollObserver : public Gtk::Box {
public:
    explicit LauncherScrollObserver(Gtk::Widget& child);
    ~LauncherScrollObserver() override;
    const std::shared_ptr<CompactFlag>& compact() const { return compact_; }
    // The flag of the nearest observer above `widget`, or none.
    static std::shared_ptr<CompactFlag> maybeOf(Gtk::Widget& widget);

private:
    std::shared_ptr<CompactFlag> compact_ = std::make_shared<CompactFlag>();
    gulong hook_ = 0;
};

}  // namespace quorvane

#pragma once
// Skeleton placeholders: a highlight that sweeps across the shapes of the
// child from left to right, once every 1500 ms, without end.
#include <cairomm/surface.h>
#include <gtkmm/bin.h>

#include <chrono>

#include "app/config/theme/color.h"

namespace quorvane {

struct ShimmerGradient {
    Color base, highlight;
    // Stops of base, highlight, base.
    double stops[3] = {0.1, 0.3, 0.4};
};

class AppShimmer : public Gtk::Bin {
public:
    static constexpr std::chrono::milliseconds kPeriod{1500};
    // The sweep moves in this many steps (20 a second), every shimmer shown
    // on one timer so that they are redrawn in one frame: a soft highlight
    // needs no more, and a screen of shimmers redrawn at every frame of the
    // clock costs a good part of a core.
    static constexpr int kStepsPerSweep = 30;
    explicit AppShimmer(Gtk::Widget* child = nullptr, bool twoColour = false);
    ~AppShimmer() override;

    // The gradient for the theme around `widget`.
    static ShimmerGradient gradientOf(const Gtk::Widget& widget);
    // Where the sweep is, 0 to 1 (set by the timer; tests set it).
    void setPhase(double phase);
    double phase() const { return phase_; }
    void setAnimated(bool on);

protected:
    // The one shape is the whole box: the sweep is painted without a mask
    // (a mask the size of a photo frame costs the display server a buffer
    // cleared, filled and read for every tile).
    void setFillsBox(bool fills) { fillsBox_ = fills; }
    // Draws the shapes whose coverage the sweep shows through (the child's,
    // unless a shimmer draws its own); false with none.
    virtual bool drawShapes(const Cairo::RefPtr<Cairo::Context>& cr);
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    void on_unmap() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_style_updated() override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

private:
    void step(gint64 now);
    void join();
    void leave();

    double phase_ = 0;
    bool twoColour_;
    bool animated_ = false;
    bool joined_ = false;
    bool fillsBox_ = false;
    // The child's shapes as drawn once for this size: the mask of every
    // step of the sweep.
    Cairo::RefPtr<Cairo::Surface> mask_;
};

// "Loading..." under a two-colour shimmer.
class AppTextShimmer : public AppShimmer {
public:
    AppTextShimmer();
};

// A shimmering box that fills all the space it is given: the sweep painted
// straight across it, with no shapes of its own.
class FeedImageShimmer : public AppShimmer {
public:
    FeedImageShimmer();

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
};

// A shape in the resting skeleton colour: a circle or a rounded bar.
class SkeletonShape : public Gtk::Widget {
public:
    SkeletonShape(int width, int height, double radius);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

private:
    int width_, height_;
    double radius_;
};

// A member row's skeleton in one widget: a disc `side` wide (corners of
// `radius`) and, 8 to its right and centred on it, two bars 96 wide, 10 and
// 8 high, 4 apart. The shapes a row of three skeleton shapes in two boxes
// draws, for the many author headers of a feed still waiting for members.
class SkeletonMemberRow : public Gtk::Widget {
public:
    SkeletonMemberRow(int side, double radius);
    // The row's shapes, `height` high, from (0, 0).
    static void paint(const Cairo::RefPtr<Cairo::Context>& cr, int side, double radius, int height, Color fill);
    static int widthFor(int side);
    static int heightFor(int side);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

private:
    int side_;
    double radius_;
};

// A member row's skeleton under its shimmer as one widget (the shimmer
// draws the row's shapes itself): what AppShimmer around a SkeletonMemberRow
// shows, for the author headers of a page of tiles.
class MemberRowShimmer : public AppShimmer {
public:
    MemberRowShimmer(int side, double radius);

protected:
    bool drawShapes(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

private:
    int side_;
    double radius_;
};

}  // namespace quorvane

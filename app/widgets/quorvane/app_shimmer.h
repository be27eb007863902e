#pragma once
// Skeleton placeholders: a highlight that sweeps across the shapes of the
// child from left to right, once every 1500 ms, without end.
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
    explicit AppShimmer(Gtk::Widget* child = nullptr, bool twoColour = false);
    ~AppShimmer() override;

    // The gradient for the theme around `widget`.
    static ShimmerGradient gradientOf(const Gtk::Widget& widget);
    // Where the sweep is, 0 to 1 (set by the frame clock; tests set it).
    void setPhase(double phase);
    double phase() const { return phase_; }
    void setAnimated(bool on);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

private:
    double phase_ = 0;
    bool twoColour_;
    guint tick_ = 0;
    gint64 start_ = -1;
};

// "Loading..." under a two-colour shimmer.
class AppTextShimmer : public AppShimmer {
public:
    AppTextShimmer();
};

// A shimmering box that fills all the space it is given.
class FeedImageShimmer : public AppShimmer {
public:
    FeedImageShimmer();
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

}  // namespace quorvane

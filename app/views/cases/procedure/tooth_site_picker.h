#pragma once
// The tooth site picker: nothing, quadrant or arch choice chips, or the
// tooth chart (two arch rows from 380 px of width, four stacked quadrant
// blocks below), with the selection caption and its clear button.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/views/cases/procedure/tooth_site.h"
#include "app/widgets/quorvane/m_chip.h"
#include "platform/async/lifetime.h"

namespace quorvane {


class MIconButton;
class ToothChart;

// A box at least as tall as its sizer would be at the same width, so what
// lies below it stays put while its content comes and goes. The sizer is
// styled as one of the box's children but never shown.
class ReservedHeightBox : public Gtk::Box {
public:
    ReservedHeightBox(Gtk::Orientation orientation, std::unique_ptr<Gtk::Widget> sizer, int spacing = 0);
    ~ReservedHeightBox() override;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

private:
    std::unique_ptr<Gtk::Widget> sizer_;
    gulong destroyHandler_ = 0;
};

class ToothSitePicker : public Gtk::Box {
public:
    using OnChanged = std::function<void(const std::optional<ToothSiteSelection>&)>;
    struct Params {
        ToothSiteMode mode = ToothSiteMode::none;
        OnChanged onChanged{};
        std::optional<ToothSiteSelection> initialSelection{};
        bool allowMultiple = false;
    };
    explicit ToothSitePicker(Params params);
    ~ToothSitePicker() override;

    // What the owner passes on a rebuild: another mode clears the selection
    // and, after the frame, reports none once; the same mode keeps it.
    void setMode(ToothSiteMode mode);

    ToothSiteMode mode() const { return params_.mode; }
    const std::optional<ToothSiteSelection>& selection() const { return selection_; }
    bool allowMultiple() const { return params_.allowMultiple; }

    // The chart (tooth mode only) and its parts, for the page and tests.
    ToothChart* chart() const { return chart_; }
    MChoiceChips* chips() const { return chips_; }
    Gtk::Widget* clearButton() const;

private:
    void build();
    void tapTooth(int n);
    void choose(const std::optional<std::string>& value);
    void setSelection(std::optional<ToothSiteSelection> selection);
    void reflect();

    Params params_;
    std::optional<ToothSiteSelection> selection_;
    ToothChart* chart_ = nullptr;
    MChoiceChips* chips_ = nullptr;
    ReservedHeightBox* caption_ = nullptr;
    Gtk::Label* captionText_ = nullptr;
    Gtk::Label* hint_ = nullptr;
    MIconButton* clear_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

// The 32 cells in the arch or stacked layout by the width it is given.
class ToothChart : public Gtk::Container {
public:
    explicit ToothChart(std::function<void(int)> onTap);
    ~ToothChart() override;

    void setSelected(const std::vector<int>& teeth);
    // The cell of tooth n (1 to 32): an accessible button.
    Gtk::Widget* cell(int n) const;
    // Two arch rows (else four stacked blocks), as last laid out.
    bool archLayout() const { return arch_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    GType child_type_vfunc() const override;

private:
    struct Text {
        std::string text;
        double x = 0, y = 0;
        bool end = false;
    };
    int layOut(int width, bool apply, int x0 = 0, int y0 = 0) const;
    int labelHeight() const;

    std::vector<Gtk::Widget*> cells_;  // index n - 1
    mutable std::vector<Text> texts_;
    mutable bool arch_ = true;
};

}  // namespace quorvane

#pragma once
// A row of chips that wraps onto further lines when it runs out of width,
// each line packed from the start (GtkFlowBox would align them in columns).
#include <gtkmm/container.h>

#include <vector>

namespace platform {

class ChipRow : public Gtk::Container {
public:
    explicit ChipRow(int spacing = 8, int lineSpacing = 8);
    ~ChipRow() override;

    void append(Gtk::Widget& child);
    std::vector<Gtk::Widget*> items() const { return children_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    GType child_type_vfunc() const override;

private:
    // Places the visible children in `width`; returns the height used. With
    // `apply`, allocates them at (`x`, `y`).
    int layOut(int width, bool apply, int x = 0, int y = 0) const;

    std::vector<Gtk::Widget*> children_;
    int spacing_;
    int lineSpacing_;
};

}  // namespace platform

#include "platform/ui/reorderable_items.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/ui_styles.h"

namespace platform {

namespace {

constexpr double kHoldSlop = 8;

void ensureReorderStyles() {
    static bool done = false;
    if (done) return;
    done = addStylesAboveTheme(
        ".reorder-cell.reorder-lifted { opacity: 0.75; }"
        ".reorder-cell.reorder-lifted > * { box-shadow: 0 4px 12px alpha(black, 0.35); }");
}

}  // namespace

// One item's frame: takes the pointer for the hold, and in a square grid
// asks for a height equal to its width.
class ReorderableItems::Cell : public Gtk::EventBox {
public:
    Cell(Gtk::Widget& child, bool square) : square_(square) {
        set_visible_window(false);
        get_style_context()->add_class("reorder-cell");
        add(child);
        child.show();
    }
    Glib::RefPtr<Gtk::GestureDrag> gesture;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override {
        return square_ ? Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH : Gtk::EventBox::get_request_mode_vfunc();
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        if (!square_) return Gtk::EventBox::get_preferred_height_for_width_vfunc(width, minimum, natural);
        minimum = natural = width;
    }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::EventBox::get_preferred_width_vfunc(minimum, natural);
        if (square_) minimum = std::min(minimum, 24);
    }

private:
    bool square_;
};

ReorderableItems::ReorderableItems(Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), options_(options), columns_(std::max(1, options.columns)) {
    ensureReorderStyles();
    get_style_context()->add_class("reorderable-items");
    if (options_.layout == ReorderLayout::wrapGrid) {
        grid_.set_column_spacing(static_cast<guint>(options_.spacing));
        grid_.set_row_spacing(static_cast<guint>(options_.spacing));
        grid_.set_column_homogeneous(true);
        grid_.set_hexpand(true);
        grid_.attach(filler_, 0, 0, columns_, 1);
        filler_.show();
        pack_start(grid_, Gtk::PACK_EXPAND_WIDGET);
        grid_.show();
    } else {
        row_.set_spacing(options_.spacing);
        pack_start(row_, Gtk::PACK_EXPAND_WIDGET);
        row_.show();
    }
}

ReorderableItems::~ReorderableItems() {
    for (auto& [key, held] : held_) held.timer.cancel();
}

Gtk::Widget* ReorderableItems::itemWidget(const std::string& key) const {
    auto it = cells_.find(key);
    return it == cells_.end() ? nullptr : it->second->get_child();
}

void ReorderableItems::setHeader(Gtk::Widget* header) {
    if (options_.layout != ReorderLayout::row) return;
    if (header_) row_.remove(*header_);
    header_ = header;
    if (header_) {
        row_.pack_start(*header_, Gtk::PACK_SHRINK);
        row_.reorder_child(*header_, 0);
        header_->show();
    }
}

void ReorderableItems::setItems(const std::vector<std::string>& keys, const Builder& build) {
    if (dragging()) cancelDrag();
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (std::find(keys.begin(), keys.end(), it->first) == keys.end()) {
            if (auto h = held_.find(it->first); h != held_.end()) {
                h->second.timer.cancel();
                held_.erase(h);
            }
            if (options_.layout == ReorderLayout::wrapGrid)
                grid_.remove(*it->second);
            else
                row_.remove(*it->second);
            it = cells_.erase(it);
        } else {
            ++it;
        }
    }
    order_.clear();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        if (cells_.count(key) || std::find(order_.begin(), order_.end(), key) != order_.end()) {
            if (!cells_.count(key)) continue;
            order_.push_back(key);
            continue;
        }
        Gtk::Widget* child = build(key, static_cast<int>(i));
        if (!child) continue;
        auto* cell = Gtk::make_managed<Cell>(*child, options_.squareCells && options_.layout == ReorderLayout::wrapGrid);
        cell->set_hexpand(options_.layout == ReorderLayout::wrapGrid);
        cells_[key] = cell;
        attachGesture(*cell, key);
        if (options_.layout == ReorderLayout::wrapGrid)
            grid_.attach(*cell, 0, 0, 1, 1);
        else
            row_.pack_start(*cell, Gtk::PACK_SHRINK);
        cell->show();
        order_.push_back(key);
    }
    place();
}

void ReorderableItems::place() {
    if (options_.layout == ReorderLayout::wrapGrid) {
        gtk_container_child_set(GTK_CONTAINER(grid_.gobj()), GTK_WIDGET(filler_.gobj()), "width", columns_, nullptr);
        for (std::size_t i = 0; i < order_.size(); ++i) {
            Cell* cell = cells_.at(order_[i]);
            const int column = static_cast<int>(i) % columns_;
            const int line = static_cast<int>(i) / columns_;
            gtk_container_child_set(GTK_CONTAINER(grid_.gobj()), GTK_WIDGET(cell->gobj()), "left-attach", column,
                                    "top-attach", line, nullptr);
        }
    } else {
        const int first = header_ ? 1 : 0;
        for (std::size_t i = 0; i < order_.size(); ++i)
            row_.reorder_child(*cells_.at(order_[i]), first + static_cast<int>(i));
    }
}

void ReorderableItems::setColumns(int columns) {
    columns = std::max(1, columns);
    if (columns == columns_) return;
    columns_ = columns;
    place();
}

void ReorderableItems::setColumnsForWidth(std::function<int(int)> columnsFor) {
    columnsFor_ = std::move(columnsFor);
    if (columnsFor_ && get_allocated_width() > 1) setColumns(columnsFor_(get_allocated_width()));
}

void ReorderableItems::on_size_allocate(Gtk::Allocation& allocation) {
    if (columnsFor_ && options_.layout == ReorderLayout::wrapGrid) {
        const int wanted = std::max(1, columnsFor_(allocation.get_width()));
        if (wanted != columns_) {
            columns_ = wanted;
            // Re-placing queues a resize; the cells take their places in the next pass.
            place();
        }
    }
    Gtk::Box::on_size_allocate(allocation);
}

void ReorderableItems::setReorderable(bool on) {
    options_.reorderable = on;
    if (!on && dragging()) cancelDrag();
}

void ReorderableItems::attachGesture(Cell& cell, const std::string& key) {
    cell.gesture = Gtk::GestureDrag::create(cell);
    cell.gesture->set_propagation_phase(Gtk::PHASE_CAPTURE);
    cell.gesture->set_button(GDK_BUTTON_PRIMARY);
    Cell* c = &cell;
    cell.gesture->signal_drag_begin().connect([this, key, c](double x, double y) {
        if (!options_.reorderable) return;
        Held& h = held_[key];
        h.timer.cancel();
        // In this widget's coordinates: the cell itself moves while dragged.
        int ox = 0, oy = 0;
        c->translate_coordinates(*this, static_cast<int>(x), static_cast<int>(y), ox, oy);
        h.startX = ox;
        h.startY = oy;
        h.active = true;
        EventLoop* loop = EventLoop::currentOrNull();
        if (!loop) return;
        h.timer = loop->postDelayed(options_.holdDelay, [this, key, c] {
            auto it = held_.find(key);
            if (it == held_.end() || !it->second.active) return;
            // Held long enough: the press is ours now, not the item's buttons'.
            c->gesture->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
            pickUp(key);
        });
    });
    cell.gesture->signal_drag_update().connect([this, key](double dx, double dy) {
        auto it = held_.find(key);
        if (it == held_.end() || !it->second.active) return;
        if (dragKey_ != key) {
            if (std::hypot(dx, dy) > kHoldSlop) {
                // Moved before the hold: a scroll or a click, not a pick-up.
                it->second.timer.cancel();
                it->second.active = false;
            }
            return;
        }
        dragTo(it->second.startX + dx, it->second.startY + dy);
    });
    cell.gesture->signal_drag_end().connect([this, key](double, double) {
        auto it = held_.find(key);
        if (it != held_.end()) {
            it->second.timer.cancel();
            it->second.active = false;
        }
        if (dragKey_ == key) drop();
    });
    cell.gesture->signal_cancel().connect([this, key](GdkEventSequence*) {
        auto it = held_.find(key);
        if (it != held_.end()) {
            it->second.timer.cancel();
            it->second.active = false;
        }
        if (dragKey_ == key) drop();
    });
    cell.signal_key_press_event().connect(
        [this, key](GdkEventKey* e) {
            const auto mods = e->state & gtk_accelerator_get_default_mod_mask();
            if (mods != (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) return false;
            if (e->keyval == GDK_KEY_Left || e->keyval == GDK_KEY_KP_Left) {
                moveByKeyboard(key, -1);
                return true;
            }
            if (e->keyval == GDK_KEY_Right || e->keyval == GDK_KEY_KP_Right) {
                moveByKeyboard(key, +1);
                return true;
            }
            return false;
        },
        false);
}

bool ReorderableItems::pickUp(const std::string& key) {
    if (!options_.reorderable || dragging()) return false;
    auto it = std::find(order_.begin(), order_.end(), key);
    if (it == order_.end()) return false;
    dragFrom_ = static_cast<int>(it - order_.begin());
    dragKey_ = key;
    beforeDrag_ = order_;
    cells_.at(key)->get_style_context()->add_class("reorder-lifted");
    return true;
}

int ReorderableItems::indexAt(double x, double y) const {
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const Cell* cell = cells_.at(order_[i]);
        int cx = 0, cy = 0;
        const_cast<Cell*>(cell)->translate_coordinates(*const_cast<ReorderableItems*>(this), 0, 0, cx, cy);
        const double w = cell->get_allocated_width(), h = cell->get_allocated_height();
        if (x >= cx && x < cx + w && y >= cy && y < cy + h) return static_cast<int>(i);
        const double d = std::hypot(x - (cx + w / 2), y - (cy + h / 2));
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void ReorderableItems::dragTo(double x, double y) {
    if (!dragging()) return;
    const int target = indexAt(x, y);
    auto from = std::find(order_.begin(), order_.end(), dragKey_);
    if (target < 0 || from == order_.end()) return;
    const int current = static_cast<int>(from - order_.begin());
    if (target == current) return;
    order_.erase(from);
    order_.insert(order_.begin() + target, dragKey_);
    place();
}

void ReorderableItems::drop() {
    if (!dragging()) return;
    const int from = dragFrom_;
    const auto at = std::find(order_.begin(), order_.end(), dragKey_);
    const int to = at == order_.end() ? from : static_cast<int>(at - order_.begin());
    if (auto c = cells_.find(dragKey_); c != cells_.end()) c->second->get_style_context()->remove_class("reorder-lifted");
    dragFrom_ = -1;
    dragKey_.clear();
    beforeDrag_.clear();
    if (from != to && onMoved_) onMoved_(from, to);
}

void ReorderableItems::cancelDrag() {
    if (!dragging()) return;
    if (auto c = cells_.find(dragKey_); c != cells_.end()) c->second->get_style_context()->remove_class("reorder-lifted");
    order_ = beforeDrag_;
    dragFrom_ = -1;
    dragKey_.clear();
    beforeDrag_.clear();
    place();
}

bool ReorderableItems::moveByKeyboard(const std::string& key, int delta) {
    if (!options_.reorderable || dragging()) return false;
    auto it = std::find(order_.begin(), order_.end(), key);
    if (it == order_.end()) return false;
    const int from = static_cast<int>(it - order_.begin());
    const int to = from + delta;
    if (to < 0 || to >= static_cast<int>(order_.size())) return false;
    order_.erase(it);
    order_.insert(order_.begin() + to, key);
    // The widget moves, so the focus inside it stays where it was.
    place();
    if (onMoved_) onMoved_(from, to);
    return true;
}

}  // namespace platform

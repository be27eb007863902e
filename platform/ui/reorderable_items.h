#pragma once
// Keyed items the member puts in another order: a wrap grid of square cells
// (columns fixed or following the width) or one horizontal row after a fixed
// header. A press held for `holdDelay` picks an item up, dragging moves it
// through the others, and the release reports the finished move once as
// (old index, new index). Ctrl+Shift+Left/Right moves the focused item one
// place. Items keep their widgets (and so their focus and accessible names)
// across moves and across setItems calls with the same keys.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/grid.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/async/event_loop.h"

namespace platform {

enum class ReorderLayout { wrapGrid, row };

class ReorderableItems : public Gtk::Box {
public:
    using Builder = std::function<Gtk::Widget*(const std::string& key, int index)>;
    using MoveHandler = std::function<void(int from, int to)>;

    struct Options {
        ReorderLayout layout = ReorderLayout::wrapGrid;
        int columns = 3;
        int spacing = 8;
        // Grid cells as tall as they are wide.
        bool squareCells = true;
        bool reorderable = true;
        Duration holdDelay = std::chrono::milliseconds(400);
    };

    explicit ReorderableItems(Options options);
    ~ReorderableItems() override;

    // The items in this order: a known key keeps its widget, a new key is
    // built, a key no longer listed goes.
    void setItems(const std::vector<std::string>& keys, const Builder& build);
    // Row layout: the widget shown before the items, never moved.
    void setHeader(Gtk::Widget* header);
    void setColumns(int columns);
    // Grid layout: the column count from the allocated width.
    void setColumnsForWidth(std::function<int(int width)> columnsFor);
    void setReorderable(bool on);
    void setMoveHandler(MoveHandler handler) { onMoved_ = std::move(handler); }

    std::vector<std::string> keys() const { return order_; }
    Gtk::Widget* itemWidget(const std::string& key) const;
    int columns() const { return columns_; }
    bool reorderable() const { return options_.reorderable; }

    // What the held press runs; tests call them with this widget's coordinates.
    bool pickUp(const std::string& key);
    void dragTo(double x, double y);
    void drop();
    void cancelDrag();
    bool dragging() const { return dragFrom_ >= 0; }
    // One place towards the end (+1) or the start (-1); false at an end.
    bool moveByKeyboard(const std::string& key, int delta);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    class Cell;
    struct Held {
        TimerHandle timer;
        double startX = 0, startY = 0;
        bool active = false;
    };
    void place();
    void attachGesture(Cell& cell, const std::string& key);
    int indexAt(double x, double y) const;

    Options options_;
    int columns_;
    std::function<int(int)> columnsFor_;
    Gtk::Grid grid_;
    // Spans every column of the first line, so a line with fewer items keeps the columns' width.
    Gtk::Box filler_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Widget* header_ = nullptr;
    std::vector<std::string> order_;
    std::map<std::string, Cell*> cells_;
    std::map<std::string, Held> held_;
    MoveHandler onMoved_;
    int dragFrom_ = -1;
    std::string dragKey_;
    std::vector<std::string> beforeDrag_;
};

}  // namespace platform

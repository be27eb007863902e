#pragma once
// A stack that shows one of its pages and builds each page the first time
// it is shown; a page once built is kept, with its state, until the stack
// goes. Pages never shown cost nothing.
#include <gtkmm/stack.h>

#include <functional>
#include <set>
#include <vector>

namespace quorvane {

class LazyIndexedStack : public Gtk::Stack {
public:
    using PageBuilder = std::function<Gtk::Widget*()>;
    explicit LazyIndexedStack(std::vector<PageBuilder> children);

    void setIndex(int index);
    int index() const { return index_; }
    // The indices ever shown, in the order first shown.
    const std::vector<int>& shown() const { return shown_; }
    // The page at `index`, or null when it was never shown.
    Gtk::Widget* pageAt(int index) const;
    int size() const { return static_cast<int>(builders_.size()); }

    // Fires when the selected index changes.
    sigc::signal<void(int)>& signalIndexChanged() { return indexChanged_; }

private:
    std::vector<PageBuilder> builders_;
    std::vector<Gtk::Widget*> pages_;
    std::vector<int> shown_;
    int index_ = -1;
    sigc::signal<void(int)> indexChanged_;
};

}  // namespace quorvane

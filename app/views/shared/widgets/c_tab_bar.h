#pragma once
// The shared tab bar, 36 high. It scrolls on wider windows and lays its tabs
// out in the full width on mobile ones (up to 550 px, the root's mobile
// breakpoint) unless told otherwise. `mono` draws the labels in the
// monospaced UI font and upper-cases plain text tabs. The arrow keys move
// between tabs; each tab is announced as a page tab, the chosen one selected.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

struct CTab {
    std::optional<std::string> text{};
    std::optional<std::string> icon{};
    // Content of the caller's own instead of text and icon; taken over.
    Gtk::Widget* custom = nullptr;
    // Announced for a tab without text.
    std::string accessibleName{};
    std::string key{};
    bool plainText() const { return text && !icon && !custom; }
};

class CTabBar : public Gtk::Box {
public:
    static constexpr int kHeight = 36;
    static constexpr int kMobileMaxWidth = 550;
    struct Params {
        std::vector<CTab> tabs;
        std::optional<bool> isScrollable{};
        bool mono = false;
        std::size_t selected = 0;
        std::function<void(std::size_t)> onSelected{};
    };
    explicit CTabBar(Params params);

    bool mobile() const { return mobile_; }
    bool scrollable() const;
    std::size_t selected() const { return selected_; }
    void select(std::size_t index);
    std::size_t count() const { return buttons_.size(); }
    Gtk::Button& tab(std::size_t index) { return *buttons_.at(index); }
    // The text a tab shows, as drawn (upper-cased under `mono`); empty for other tabs.
    std::string shownText(std::size_t index) const { return shown_.at(index); }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void layout();
    bool onKey(GdkEventKey* e, std::size_t index);

    Params params_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
    std::vector<Gtk::Button*> buttons_;
    std::vector<std::string> shown_;
    std::size_t selected_ = 0;
    bool mobile_ = false;
    bool laidOut_ = false;
};

}  // namespace quorvane

#pragma once
// A horizontal carousel of pages (libhandy's HdyCarousel underneath): one
// page per item, snapping, Left and Right keys (Home and End to the ends),
// previous and next arrows, a row of dots, optional wrap-around, and an optional auto-advance on the
// loop's timers that pauses while the pointer is over it or the focus is in
// it, and stops while the desktop asks for reduced motion. With a page width
// the pages stand side by side at that width in a strip that scrolls to
// the page shown (several pages in view at once).
#include <gtkmm/box.h>
#include <sigc++/signal.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/event_loop.h"
#include "platform/async/lifetime.h"
#include "platform/ui/tween.h"

typedef struct _HdyCarousel HdyCarousel;

namespace Gtk {
class Button;
class EventBox;
class ScrolledWindow;
}  // namespace Gtk

namespace platform {

// "Photo 2 of 5" for index 1 of 5 with the noun "Photo".
std::string carouselPageName(const std::string& noun, std::size_t index, std::size_t count);

class Carousel : public Gtk::Box {
public:
    struct Options {
        // Names each page "<noun> <n> of <count>" unless pageName is given.
        std::string itemNoun = "Photo";
        std::function<std::string(std::size_t index, std::size_t count)> pageName;
        std::string previousLabel = "Previous";
        std::string nextLabel = "Next";
        bool wrapAround = false;
        std::optional<Duration> autoAdvance;
        unsigned transitionMs = 250;
        bool arrows = true;
        bool dots = true;
        std::size_t initialPage = 0;
        // Each page this many pixels wide instead of the carousel's width.
        std::optional<int> pageWidth;
    };

    Carousel();
    explicit Carousel(Options options);
    ~Carousel() override;

    // Takes the pages (managed widgets), one per item; replaces any before.
    void setPages(const std::vector<Gtk::Widget*>& pages);
    std::size_t pageCount() const { return pages_.size(); }
    const Options& options() const { return options_; }
    std::size_t currentPage() const { return current_; }

    // Moves to a page (clamped); animated unless reduced motion is asked.
    void goTo(std::size_t index);
    // One page on or back; at an end, wraps only with wrapAround.
    void next();
    void previous();

    // The index of the page now shown, after every change.
    sigc::signal<void(std::size_t)>& signalPageChanged() { return pageChanged_; }

    // True while the auto-advance timer runs (set, more than one page, no
    // reduced motion); it still skips while paused.
    bool autoAdvanceRunning() const;
    bool autoAdvancePaused() const;

    Gtk::Widget& pageWidget(std::size_t index) const;
    Gtk::Button& previousButton() const { return *previous_; }
    Gtk::Button& nextButton() const { return *next_; }
    // The strip's scroll offset in pixels; 0 without a page width.
    double stripOffset() const;

private:
    void moveTo(std::size_t index, bool animate);
    void onCarouselPageChanged(unsigned index);
    void refresh();
    void restartTimer();
    void tick();
    void setReducedMotion(bool on);
    std::string nameOf(std::size_t index) const;
    void scrollStripTo(std::size_t index, bool animate);

    Options options_;
    HdyCarousel* carousel_ = nullptr;
    unsigned long pageChangedHandler_ = 0;
    Gtk::Widget* carouselWidget_ = nullptr;
    Gtk::ScrolledWindow* strip_ = nullptr;
    Gtk::Box* stripRow_ = nullptr;
    std::unique_ptr<Tween> stripTween_;
    Gtk::Widget* dots_ = nullptr;
    Gtk::EventBox* hoverArea_ = nullptr;
    Gtk::Button* previous_ = nullptr;
    Gtk::Button* next_ = nullptr;
    std::vector<Gtk::Widget*> pages_;
    std::size_t current_ = 0;
    bool hovered_ = false;
    bool reducedMotion_ = false;
    bool motionWatched_ = false;
    TimerHandle timer_;
    sigc::signal<void(std::size_t)> pageChanged_;
    WidgetLifetime lifetime_;
};

}  // namespace platform

#pragma once
// "Filed for you": the review of the drop inbox. A summary of what is
// ready, what needs a look and what was filed, one button that files every
// ready item, a step-by-step sheet for the items that need a look, and a
// card per item with its destination, fields and actions. Behind the
// remote switch "drop_inbox", read once when the page is made.
#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/drop/drop_review_controller.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_types.h"
#include "platform/time/civil_date.h"
#include "platform/ui/pickers.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class DropItemCard;

// True only with the flags loaded and "drop_inbox" on.
extern const platform::Provider<bool> dropInboxEnabledProvider;

// The picker of a date field: 1 January 1990 to 31 December of the year
// after `today`, opening on the field's date (today when it reads as none)
// brought inside that range.
platform::DatePickerOptions dropDatePickerOptions(const std::string& fieldText, platform::CivilDate today);

class DropReviewPage : public Gtk::Box {
public:
    DropReviewPage(platform::ProviderContainer& container, std::optional<std::string> batch);
    ~DropReviewPage() override;

    const std::shared_ptr<DropReviewController>& controller() const { return controller_; }

    // The card actions.
    platform::Future<void> confirmOne(DropItem item);
    platform::Future<void> discard(DropItem item);
    platform::Future<void> notThis(DropItem item);
    void openFull(const DropItem& item);

private:
    void render();
    void renderCards();
    platform::Future<void> confirmReady();
    void look();
    void filedSnack(std::vector<std::string> ids);
    platform::Future<void> undo(std::vector<std::string> ids);
    void snack(const std::string& text);

    platform::ProviderContainer& container_;
    std::shared_ptr<DropReviewController> controller_;
    std::uint64_t listener_ = 0;
    bool showDetails_ = false;
    bool switchOn_ = false;
    Gtk::Box* body_ = nullptr;
    Gtk::Box* cards_ = nullptr;
    Gtk::Box* bottom_ = nullptr;
    std::string shownState_;
    std::map<std::string, DropItemCard*> cardsById_;
    // The look sheet while it is open: its cards act through this page, so
    // it goes with the page.
    std::function<void()> closeLook_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

#pragma once
// The overflow menu of another member's profile: Block (after a question
// that says what blocking does), Unblock when blocked already, and Report
// while reports of profiles are switched on. The button is off while a
// block or unblock runs.
#include <gtkmm/button.h>

#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Popover;
}
namespace platform {
class ProviderContainer;
}

namespace quorvane {

inline constexpr const char* kProfileBlockFailedText = "Couldn't block. Please try again.";
inline constexpr const char* kProfileUnblockFailedText = "Couldn't unblock. Please try again.";

// The question's text, the same for everyone.
std::string profileBlockQuestionText();

class ProfileBlockMenu : public Gtk::Button {
public:
    enum class Entry { block, unblock, report };

    ProfileBlockMenu(platform::ProviderContainer& container, std::string memberId, std::string name);
    ~ProfileBlockMenu() override;

    bool busy() const { return busy_; }
    bool blocked() const { return blocked_; }
    // The entries the menu shows when it opens now.
    std::vector<Entry> entries() const;
    Gtk::Popover* popover() const { return popover_; }

    // What choosing an entry runs; each completes when it has ended.
    platform::Future<void> block();
    platform::Future<void> unblock();
    void report();

protected:
    void on_clicked() override;

private:
    void setBusy(bool busy);

    platform::ProviderContainer& container_;
    std::string memberId_;
    std::string name_;
    bool busy_ = false;
    bool blocked_ = false;
    Gtk::Popover* popover_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

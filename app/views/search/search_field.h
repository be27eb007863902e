#pragma once
// The search bar: each change of the text searches at once (an empty text
// clears the results); Ask Veska hands the text to the assistant; Clear
// empties the text and the results; Enter asks only when there are no
// results; Escape clears the results and keeps the text.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class SearchField : public Gtk::Box {
public:
    using AskAction = std::function<void(const std::optional<std::string>& text)>;
    struct Params {
        std::string leadingIcon = "search_rounded";
        std::string hint = "Search";
        int radius = 24;
        AskAction ask;
    };
    explicit SearchField(Params params, platform::ProviderContainer* container = nullptr);
    ~SearchField() override;

    Gtk::Entry& entry() { return entry_; }
    Gtk::Button* askButton() const { return ask_; }
    Gtk::Button& clearButton() { return clear_; }

protected:
    void on_map() override;

private:
    void start(platform::ProviderContainer& container);
    void onChanged();
    void onSubmit();

    Params params_;
    platform::ProviderContainer* container_ = nullptr;
    Gtk::Entry entry_;
    Gtk::Button* ask_ = nullptr;
    Gtk::Button clear_;
    bool hasResults_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

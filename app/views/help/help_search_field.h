#pragma once
// The help centre's search field: a non-empty query is handed over after a
// pause in typing; emptying the field hands over the empty query at once;
// the same query twice in a row is handed over once.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include <functional>
#include <string>

#include "platform/async/event_loop.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class HelpSearchField : public Gtk::Box {
public:
    HelpSearchField(std::function<void(const std::string&)> onQuery, std::string hint,
                    platform::Duration debounce);
    ~HelpSearchField() override;

    Gtk::Entry& entry() { return entry_; }
    Gtk::Button& clearButton() { return clear_; }

private:
    void onChanged();
    void _emit(const std::string& query);
    void _clear();

    std::function<void(const std::string&)> onQuery_;
    platform::Duration debounce_;
    platform::TimerHandle pending_;
    std::string lastQuery_;
    Gtk::Entry entry_;
    Gtk::Button clear_;
    bool clearing_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

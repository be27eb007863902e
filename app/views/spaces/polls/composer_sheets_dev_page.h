#pragma once
// A development page that shows a space's polls and the composer's sheets
// before the space page hosts them: the Endodontics Forum's polls as cards,
// "New poll", the composer row, and the media source and post pickers with
// what they gave.
#include <gtkmm/scrolledwindow.h>

#include <string>

#include "platform/async/lifetime.h"

namespace Gtk {
class Box;
class Label;
}  // namespace Gtk

namespace quorvane {

class ComposerSheetsDevPage : public Gtk::ScrolledWindow {
public:
    // The local backend's Endodontics Forum.
    static constexpr const char* kSpaceId = "725cacef-a2f0-8eb0-b592-da639ea718ae";

    ComposerSheetsDevPage();
    ~ComposerSheetsDevPage() override;
    Gtk::Box* polls() const { return polls_; }
    // What the last picker gave.
    std::string resultText() const;

private:
    void watchPolls();
    void setResult(const std::string& text);

    Gtk::Box* polls_ = nullptr;
    Gtk::Label* result_ = nullptr;
    bool watching_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

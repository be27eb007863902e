#pragma once
// "I agree to the Terms of Service and Privacy Policy" beside a terms box:
// the two names are links that open their pages, a press anywhere else on
// the words ticks or clears the box.
#include <functional>
#include <string>

namespace Gtk {
class CheckButton;
class Label;
class Widget;
}  // namespace Gtk

namespace quorvane {

struct TermsSentence {
    Gtk::Widget* widget = nullptr;  // what to pack beside the box
    Gtk::Label* label = nullptr;    // the words, with their two links
};

// `openLink` gets "terms" or "privacy".
TermsSentence buildTermsSentence(Gtk::CheckButton& box, std::function<void(const std::string&)> openLink);

}  // namespace quorvane

#pragma once
// The sentence under a card's buttons that says what confirming will do.
#include <gtkmm/box.h>

#include <string>

namespace quorvane {

class VeskaEffectLine : public Gtk::Box {
public:
    // Shows nothing when the sentence is blank.
    VeskaEffectLine(const std::string& sentence, const std::string& key);
    bool empty() const { return empty_; }

private:
    bool empty_ = true;
};

}  // namespace quorvane

#pragma once
// One help article as a card that opens and closes in place: closed, its
// title and summary; open, its paragraphs, its screenshot when one ships,
// its numbered steps and its platform notes.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "app/content/help/help_content.h"

namespace quorvane {

class MIcon;

class HelpArticleView : public Gtk::Box {
public:
    HelpArticleView(const HelpArticle& article, bool initiallyExpanded);
    // A parent's new configuration: opening is taken, closing never is.
    void setInitiallyExpanded(bool initiallyExpanded);
    bool expanded() const { return _expanded; }
    Gtk::Button& header() { return header_; }
    // The path under the data folder a shipped screenshot is read from.
    static std::string screenshotFile(const std::string& assetPath);

private:
    void toggle();
    void show_expanded();

    const HelpArticle& article_;
    bool initiallyExpanded_;
    bool _expanded;
    Gtk::Button header_;
    MIcon* chevron_ = nullptr;
    Gtk::Box* body_ = nullptr;
};

}  // namespace quorvane

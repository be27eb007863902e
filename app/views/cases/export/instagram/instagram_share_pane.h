#pragma once
// The choices for sharing a case card to Instagram: a feed post or a story,
// the feed's ratio, a carousel of every cleared photo, and the caption the
// member will paste. It keeps no choice of its own: the export sheet holds
// them and builds the pane again; only the caption field is the pane's.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include <functional>
#include <optional>
#include <string>

#include "app/services/export/instagram_share_service.h"
#include "app/views/cases/export/case_export_card.h"

namespace quorvane {

class InstagramSharePane : public Gtk::Box {
public:
    struct Params {
        InstagramShareTarget target = InstagramShareTarget::feed;
        CaseExportPreset preset = CaseExportPreset::portrait45;
        std::function<void(InstagramShareTarget)> onTargetChanged;
        std::function<void(CaseExportPreset)> onPresetChanged;
        Gtk::Widget* preview = nullptr;  // managed
        std::string defaultCaption;
        std::optional<std::string> captionOverride;
        std::function<void(std::optional<std::string>)> onCaptionChanged;
        std::function<void()> onContinue;
        int carouselCount = 0;
        bool carouselOn = false;
        std::function<void(bool)> onCarouselChanged;
    };

    explicit InstagramSharePane(Params params);

    std::string caption() const;
    // The sheet passed another caption: the field takes it, the cursor at
    // its end; an equal text changes nothing.
    void setCaption(const std::string& text);

    // "Share to Instagram Feed, Post · 4:5" and the like.
    static std::string targetButtonName(const std::string& title, const std::string& subtitle) {
        return "Share to Instagram " + title + ", " + subtitle;
    }

private:
    Gtk::Button* targetButton(const std::string& key, const std::string& icon, const std::string& title,
                              const std::string& subtitle, bool selected, InstagramShareTarget target);
    void captionEdited();
    void refreshNotes();

    Params params_;
    Gtk::TextView* field_ = nullptr;
    Gtk::Label* counter_ = nullptr;
    Gtk::Button* reset_ = nullptr;
    Gtk::Label* dateNote_ = nullptr;
    Gtk::Label* hashtagNote_ = nullptr;
    bool settingText_ = false;
};

}  // namespace quorvane

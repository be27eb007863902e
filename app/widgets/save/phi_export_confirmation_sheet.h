#pragma once
// The review panel before case material leaves the app: what the
// de-identification did to the images, what the member must check
// themselves, and a box they tick before either action can be pressed.
// It checks nothing itself; the caller hands it the facts and the actions.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

class MIcon;

enum class PhiReviewSubject { card, note };

class PhiExportConfirmationSheet : public Gtk::Box {
public:
    struct Params {
        std::string title;
        PhiReviewSubject subject = PhiReviewSubject::card;
        bool includesPhoto = false;
        int imageCount = 1;
        int redactionCount = 0;
        std::vector<std::string> redactionReasons;
        std::vector<std::string> checklistItems;
        std::optional<std::string> photoBlockedReason;
        Gtk::Widget* preview = nullptr;  // managed; shown above the summary
        double previewAspectRatio = 1.0;
        std::string confirmLabel;
        std::string confirmIcon;
        std::function<void()> onConfirm;
        std::function<void()> onSaveTo;   // no "Save to…" button when empty
        std::function<void()> onRecheck;  // no "Check again" button when empty
        bool busy = false;
    };

    explicit PhiExportConfirmationSheet(Params params);

    // The caller preparing the export: every control is inert meanwhile.
    void setBusy(bool busy);
    bool reviewed() const { return reviewed_; }

    // The summary's sentence and the checkbox's, for the inputs given.
    static std::string summaryText(const Params& params);
    static std::string checkboxText(const Params& params);

private:
    void refresh();

    Params params_;
    bool reviewed_ = false;
    Gtk::CheckButton* checkbox_ = nullptr;
    Gtk::Button* confirm_ = nullptr;
    Gtk::Button* saveTo_ = nullptr;
    Gtk::Button* recheck_ = nullptr;
    MIcon* confirmGlyph_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Label* confirmText_ = nullptr;
};

}  // namespace quorvane

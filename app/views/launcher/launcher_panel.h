#pragma once
// What the launcher opens: the popover panel (wide windows) and the sheet
// body (narrow ones), each with the hero card where the member asks Veska,
// the recent conversations, and the two secondary tiles.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/textview.h>

#include <functional>
#include <string>
#include <vector>

#include "app/views/launcher/launcher_model.h"
#include "app/views/launcher/launcher_style.h"
#include "platform/async/lifetime.h"

namespace quorvane {

using LauncherSelect = std::function<void(const LauncherSelection&)>;

// The chips that fit one line of `available` width: the first always, then
// each further one while the running total (8 between chips) fits.
std::vector<LauncherChip> fittingChips(const std::vector<LauncherChip>& chips, double available,
                                       const std::function<double(const std::string& label)>& labelWidth);
// A chip's width: its label on one line in the medium label style at the
// window's text scale, plus its icon, gaps and padding.
double chipWidthFor(Gtk::Widget& widget, const std::string& label);

// Further recent rows a sheet has room for: 2, 1 or 0 by the height left
// above an on-screen keyboard.
int sheetMaxRecent(double windowHeight, double bottomViewInset);

// The resume card, the "RECENT" header and up to `maxRecent` further rows;
// nothing for no conversations.
class LauncherHistoryBlock : public Gtk::Box {
public:
    LauncherHistoryBlock(const LauncherStyle& style, const std::vector<VeskaSessionSummary>& summaries,
                         std::function<void(const VeskaSessionSummary&)> onOpen, std::function<void()> onSeeAll,
                         int maxRecent);
    static std::string recentRowKey(const std::string& id) { return "launcher_history_row_" + id; }
    static std::string resumeLabel(const VeskaSessionSummary& s);
    static std::string rowLabel(const VeskaSessionSummary& s);
};

// The composer: a text field of one to three lines and the send button.
class LauncherComposer : public Gtk::Box {
public:
    LauncherComposer(const std::string& hint, bool autofocus, bool enterSends, std::function<void()> onSend);
    Gtk::TextView& field() { return *field_; }
    Gtk::Button& sendButton() { return *send_; }
    std::string text() const;
    void clear();
    bool hasText() const { return hasText_; }
    bool composing() const { return !preedit_.empty(); }
    std::function<void(bool)> onHasTextChanged;

    // Internal: the input method's text being composed.
    std::string preedit_;

private:
    bool onKey(GdkEventKey* event);
    void textChanged();
    Gtk::TextView* field_ = nullptr;
    Gtk::Button* send_ = nullptr;
    Gtk::Widget* hintLabel_ = nullptr;
    bool hasText_ = false;
    bool enterSends_;
    std::function<void()> onSend_;
};

class LauncherHeroCard : public Gtk::Box {
public:
    struct Params {
        LauncherStyle style;
        LauncherContext context;
        std::vector<VeskaSessionSummary> sessions;
        LauncherSelect onSelect;
        bool compact = true;
        int maxRecent = 2;
        double width = 320;  // the card's inner width
    };
    explicit LauncherHeroCard(Params params);
    void setSessions(std::vector<VeskaSessionSummary> sessions);
    bool detached() const { return detached_; }
    LauncherComposer& composer() { return *composer_; }

private:
    void build();
    void ask(const std::string& text);
    Params params_;
    bool detached_ = false;
    LauncherComposer* composer_ = nullptr;
    std::string keptText_;
    platform::WidgetLifetime lifetime_;
};

// "SOMETHING ELSE" and the tiles to request a feature and report a bug.
class LauncherSecondaryTiles : public Gtk::Box {
public:
    LauncherSecondaryTiles(const LauncherStyle& style, std::function<void(LauncherAction)> onPick, bool compact,
                           const std::optional<std::string>& shortcutLabel);
};

struct LauncherPanelParams {
    LauncherStyle style;
    LauncherContext context;
    std::vector<VeskaSessionSummary> sessions;
    LauncherSelect onSelect;
    std::function<void()> onClose;
    std::string shortcutLabel = "Cmd/Ctrl+Shift+U";
    double windowWidth = 1200;
    double windowHeight = 860;
    double bottomViewInset = 0;
};

class LauncherPopoverPanel : public Gtk::Box {
public:
    explicit LauncherPopoverPanel(const LauncherPanelParams& params);
    LauncherHeroCard& hero() { return *hero_; }

private:
    LauncherHeroCard* hero_ = nullptr;
};

class LauncherSheetBody : public Gtk::Box {
public:
    explicit LauncherSheetBody(const LauncherPanelParams& params);
    LauncherHeroCard& hero() { return *hero_; }

private:
    LauncherHeroCard* hero_ = nullptr;
};

// The panel's content with the member's conversations as `assistant` holds
// them: refreshed once after the first frame, rebuilt on every change of the
// list.
class LauncherSessions : public Gtk::Box {
public:
    using Builder = std::function<Gtk::Widget*(const std::vector<VeskaSessionSummary>&)>;
    using Update = std::function<void(const std::vector<VeskaSessionSummary>&)>;
    // `update` hands a new list to what `builder` made.
    LauncherSessions(std::shared_ptr<LauncherAssistant> assistant, Builder builder, Update update);
    ~LauncherSessions() override;

private:
    std::shared_ptr<LauncherAssistant> assistant_;
    Update update_;
    std::function<void()> stop_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

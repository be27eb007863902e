#pragma once
// A round's agreement report ("/calibration/rounds/:roundId/report"): the
// summary, the viewer's own position, the graders for the round's
// administrator, each rubric item with its cases, the trend and the method;
// on a closed round the administrator records anchors here.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/models/cbde/calibration_models.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace platform {
class ChoiceChips;
class PullToRefresh;
}

namespace quorvane {

class PageBar;

// "0.667", "0.6", "1.0": the shortest text that reads back as the number.
std::string calibrationThresholdText(double value);
std::string calibrationLeanText(const std::optional<std::string>& lean);
// "+0.00", "-0.25", "n/a".
std::string calibrationSigned(std::optional<double> value);
// "4 graders submitted · 2 flagged".
std::string calibrationReportSummaryLine(int graders, std::size_t flagged);
// "" for none, else "2 items below the agreement threshold: discuss these first.".
std::string calibrationFlaggedLine(std::size_t flagged);
std::string calibrationMethodNote(double alphaThreshold, double kappaThreshold);
// The values an anchor of the item may take, in order.
std::vector<nlohmann::ordered_json> calibrationAnchorOptions(const CalibrationItemStats& item,
                                                             const CalibrationRoundDetail* round);
// The distribution line and the median or most common line of a case.
std::string calibrationDistributionText(const std::vector<CalibrationValueCount>& distribution);
std::string calibrationCenterLine(const CalibrationItemStats& item, const nlohmann::ordered_json& center);

// One rubric item: closed at first; its cases are built when first opened.
class CalibrationItemCard : public Gtk::Box {
public:
    using AnchorAction = std::function<void(const CalibrationItemStats&, const CalibrationItemCase&)>;
    CalibrationItemCard(CalibrationItemStats item, bool canAnchor, AnchorAction onAnchor,
                        std::set<std::string>& openKeys);
    Gtk::Expander& expander() { return expander_; }
    const std::string& key() const { return item_.key; }
    const CalibrationItemStats& item() const { return item_; }
    // The anchor buttons of the built case rows, by slot id.
    const std::map<std::string, Gtk::Button*>& anchorButtons() const { return anchorButtons_; }

private:
    void buildCases();

    CalibrationItemStats item_;
    bool canAnchor_;
    AnchorAction onAnchor_;
    std::set<std::string>& openKeys_;
    Gtk::Expander expander_;
    Gtk::Box* cases_ = nullptr;
    std::map<std::string, Gtk::Button*> anchorButtons_;
};

// The sheet that records the agreed score of one item on one case.
class CalibrationAnchorSheet : public Gtk::Box {
public:
    struct Params {
        std::string roundId;
        CalibrationItemStats item;
        CalibrationItemCase itemCase;
        std::vector<nlohmann::ordered_json> options;
        std::string rationale;
        // Where a refusal is told, while it is alive.
        Gtk::Widget* messages = nullptr;
        platform::WidgetLifetime::Token messagesAlive;
        std::function<void()> onSaved;
    };
    CalibrationAnchorSheet(platform::ProviderContainer& container, Params params);
    ~CalibrationAnchorSheet() override;

    static constexpr int kRationaleLimit = 4000;
    const nlohmann::ordered_json& chosen() const { return chosen_; }
    void choose(std::size_t option);
    void setRationale(const std::string& text);
    std::string rationale() const;
    Gtk::Button* saveButton() const { return save_; }
    std::vector<Gtk::Widget*> chips() const { return chips_; }
    bool busy() const { return busy_; }
    platform::Future<void> save();

private:
    platform::ProviderContainer& container_;
    Params params_;
    nlohmann::ordered_json chosen_;
    Gtk::TextView* rationale_ = nullptr;
    Gtk::Button* save_ = nullptr;
    std::vector<Gtk::Widget*> chips_;
    platform::ChoiceChips* chipRow_ = nullptr;
    bool busy_ = false;
    bool trimming_ = false;
    platform::WidgetLifetime lifetime_;
};

class CalibrationReportView : public Gtk::Box {
public:
    // `openKeys` holds the item cards left open; it outlives the view.
    // Refusals are told on `messages` while it is alive.
    CalibrationReportView(platform::ProviderContainer& container, std::string roundId, const CalibrationReport& report,
                          const CalibrationRoundDetail* round, std::set<std::string>& openKeys, Gtk::Widget& messages,
                          platform::WidgetLifetime::Token messagesAlive);
    ~CalibrationReportView() override;
    bool canAnchor() const { return canAnchor_; }
    std::vector<CalibrationItemCard*> itemCards() const { return cards_; }
    CalibrationItemCard* itemCard(const std::string& key) const;

    // Opens the anchor sheet of the item's case; completes when it closes.
    platform::Future<void> editAnchor(CalibrationItemStats item, CalibrationItemCase itemCase);

private:
    platform::ProviderContainer& container_;
    std::string roundId_;
    std::optional<CalibrationRoundDetail> round_;
    Gtk::Widget& messages_;
    platform::WidgetLifetime::Token messagesAlive_;
    bool canAnchor_ = false;
    std::vector<CalibrationItemCard*> cards_;
    platform::WidgetLifetime lifetime_;
};

class CalibrationReportPage : public Gtk::Box {
public:
    CalibrationReportPage(platform::ProviderContainer& container, std::string roundId);
    ~CalibrationReportPage() override;
    // "loading", "error" or "report".
    std::string shownState() const { return state_; }
    std::string title() const;
    std::string messageText() const;
    CalibrationReportView* view() const { return view_; }

private:
    void render();
    platform::ProviderContainer& container_;
    std::string roundId_;
    PageBar* bar_ = nullptr;
    Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Widget* shown_ = nullptr;
    Gtk::Widget* message_ = nullptr;
    Gtk::Box* holder_ = nullptr;
    CalibrationReportView* view_ = nullptr;
    platform::PullToRefresh* pull_ = nullptr;
    std::set<std::string> openKeys_;
    std::string state_ = "loading";
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

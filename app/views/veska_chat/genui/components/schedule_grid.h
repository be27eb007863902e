#pragma once
// "ScheduleGrid": the member's working availability as Veska proposes it,
// recurring weekly blocks and dated exceptions, as a list of rows. When
// Veska allows it the member unticks rows and changes hours; the review
// button only previews the change, and the action card's confirmation is
// what writes it. The card works on the data it is given: no calendar, no
// comparing blocks with each other.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/views/veska_chat/genui/dental_catalog.h"
#include "app/views/veska_chat/genui/veska_write_controls.h"
#include "app/views/veska_chat/genui/veska_write_flow.h"
#include "platform/async/lifetime.h"

namespace quorvane {

class VeskaActionCard;

// (label, order): 1 Monday to 7 Sunday, 98 an unknown day, 99 none.
std::pair<std::string, int> veskaScheduleDay(const nlohmann::ordered_json& value);
// HH:MM with the hour padded when the text has the time shape, else the
// trimmed text as it is.
std::string veskaScheduleNormalizeTime(const std::string& text);
// Minutes since midnight of a text with the time shape.
std::optional<int> veskaScheduleMinutes(const std::string& text);

struct VeskaSchedulePattern {
    int index = 0;
    std::string dayLabel;
    int dayOrder = 99;
    nlohmann::ordered_json dayOfWeek;  // as received; null when missing
    std::string startTime;
    std::string endTime;
    std::optional<std::string> locationId;
    std::optional<std::string> locationName;
};

struct VeskaScheduleException {
    int index = 0;
    std::string date;
    std::string kind;  // "off" or "extra"
    std::optional<std::string> startTime;
    std::optional<std::string> endTime;
};

// What the card reads of its properties.
struct VeskaScheduleData {
    int weeks = 1;
    bool editable = false;
    std::string submitTool;
    std::vector<VeskaSchedulePattern> patterns;
    std::vector<VeskaScheduleException> exceptions;

    static VeskaScheduleData fromJson(const nlohmann::ordered_json& data);
};


class VeskaScheduleGrid : public Gtk::Box {
public:
    static constexpr const char* kEmpty = "Veska did not include any working hours.";
    static constexpr const char* kNote = "Submitting replaces your saved availability with what is ticked above.";

    VeskaScheduleGrid(const nlohmann::ordered_json& data, VeskaPreviewTool previewTool, VeskaRunTool runTool);
    ~VeskaScheduleGrid() override;

    VeskaWritePhase phase() const { return flow_.phase(); }
    VeskaWriteFlow& flow() { return flow_; }
    const std::optional<std::string>& error() const { return flow_.error(); }
    std::string summaryLine() const;
    bool offersSubmit() const;
    // The first failing ticked row's sentence, or none.
    std::optional<std::string> validate() const;
    nlohmann::ordered_json arguments() const;
    platform::Future<void> submit();

    // Test handles by pattern or exception index.
    Gtk::Entry* startField(int index);
    Gtk::Entry* endField(int index);
    Gtk::CheckButton* patternTick(int index);
    Gtk::CheckButton* exceptionTick(int index);
    Gtk::Button* submitButton() const { return &controls_.reviewButton(); }
    Gtk::Button* editButton() const { return &controls_.editButton(); }
    VeskaActionCard* actionCard() const { return controls_.card(); }

private:
    struct Fields {
        Gtk::Entry* start = nullptr;
        Gtk::Entry* end = nullptr;
    };
    Gtk::Widget* patternRow(const VeskaSchedulePattern& p);
    Gtk::Widget* exceptionRow(const VeskaScheduleException& e);
    void refresh();
    std::string startText(const VeskaSchedulePattern& p) const;
    std::string endText(const VeskaSchedulePattern& p) const;

    VeskaScheduleData data_;
    std::map<int, bool> patternIncluded_;
    std::map<int, bool> exceptionIncluded_;
    std::map<int, Fields> fields_;
    std::map<int, Gtk::CheckButton*> patternTicks_;
    std::map<int, Gtk::CheckButton*> exceptionTicks_;
    Gtk::Label* summary_ = nullptr;
    Gtk::Label* note_ = nullptr;
    Gtk::Label errorLine_;
    VeskaWriteControls controls_;
    VeskaWriteFlow flow_;
};

platform::genui::CatalogItem buildScheduleGridItem(const DentalCatalogOperations& operations);

}  // namespace quorvane

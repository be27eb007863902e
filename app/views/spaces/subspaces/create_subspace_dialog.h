#pragma once
// The dialog that creates a subspace under a space: name, description, one
// of the kinds the parent takes, the Discover switch and, for a course, its
// term. One request at a time, however often "Create" is pressed.
#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "app/models/space/space_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/civil_date.h"

namespace Gtk {
class Button;
class ComboBoxText;
class Entry;
class Label;
class Switch;
class TextView;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
template <class T>
class DialogHandle;
}  // namespace platform

namespace quorvane {

inline constexpr const char* kCreateSubspaceFailed = "Couldn't create the subspace. Please try again.";

class CreateSubspaceDialog : public Gtk::Box {
public:
    CreateSubspaceDialog(platform::ProviderContainer& container, SpaceModel parent,
                         std::shared_ptr<platform::DialogHandle<SpaceModel>> handle);
    ~CreateSubspaceDialog() override;

    // Opens it; the created subspace, or none when closed without one.
    static platform::Future<std::optional<SpaceModel>> show(Gtk::Widget& context, platform::ProviderContainer& container,
                                                            SpaceModel parent);

    platform::Future<void> submit();
    void selectKind(std::optional<SubspaceKind> kind);
    void setStartDate(std::optional<platform::CivilDate> day);
    void setEndDate(std::optional<platform::CivilDate> day);
    platform::Future<void> pickStart();
    platform::Future<void> pickEnd();
    // The message for missing or inverted course dates, none when fine.
    std::optional<std::string> validateDates() const;

    bool submitting() const { return submitting_; }
    const std::optional<SubspaceKind>& kind() const { return kind_; }
    bool hidden() const { return hidden_; }
    const std::optional<platform::CivilDate>& startDate() const { return start_; }
    const std::optional<platform::CivilDate>& endDate() const { return end_; }

    Gtk::Entry* nameEntry() const { return name_; }
    Gtk::TextView* descriptionView() const { return description_; }
    Gtk::ComboBoxText* kindSelector() const { return kindSelector_; }
    Gtk::Switch* hideSwitch() const { return hideSwitch_; }
    Gtk::Label* nameError() const { return nameError_; }
    Gtk::Label* kindError() const { return kindError_; }
    Gtk::Widget* courseTerm() const { return courseTerm_; }
    Gtk::Button* startField() const { return startField_; }
    Gtk::Button* endField() const { return endField_; }
    Gtk::Button* createButton() const { return create_; }
    Gtk::Button* cancelButton() const { return cancel_; }

private:
    void refresh();
    void failed(const std::string& message);

    platform::ProviderContainer& container_;
    SpaceModel parent_;
    std::weak_ptr<platform::DialogHandle<SpaceModel>> handle_;
    std::optional<SubspaceKind> kind_;
    bool hidden_ = true;
    std::optional<platform::CivilDate> start_;
    std::optional<platform::CivilDate> end_;
    bool submitting_ = false;
    bool settingKind_ = false;

    Gtk::Entry* name_ = nullptr;
    Gtk::Label* nameError_ = nullptr;
    Gtk::TextView* description_ = nullptr;
    Gtk::ComboBoxText* kindSelector_ = nullptr;
    Gtk::Label* kindError_ = nullptr;
    Gtk::Switch* hideSwitch_ = nullptr;
    Gtk::Label* hideSubtitle_ = nullptr;
    Gtk::Widget* courseTerm_ = nullptr;
    Gtk::Button* startField_ = nullptr;
    Gtk::Button* endField_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* create_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

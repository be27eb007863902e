#pragma once
// The case form's choice of spaces to share to: a summary row that opens
// the grouped space picker (a dialog on windows 600 wide and more, else a
// draggable sheet), and the chips of the chosen spaces below it.
//
//   SpaceShareField::Params p;
//   p.onChanged = [](std::vector<std::string> ids) { ... };
//   p.initialSelection = {};
//   p.multiSelect = true;     // the create-case route's "enable-multi-space"
//   p.canSelect = [](const SpaceModel& s) { return s.currentUserRole.has_value(); };
//   form.pack_start(*Gtk::make_managed<SpaceShareField>(std::move(p)));
#include <gtkmm/box.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/views/spaces/widgets/space_pickers.h"

namespace quorvane {

struct SpaceShareFieldKeys {
    static constexpr const char* field = "space-share-field";
    static constexpr const char* summary = "space-share-summary";
};

// "No spaces selected", "1 space selected", "3 spaces selected".
std::string spaceShareSummary(std::size_t count);

class SpaceShareField : public Gtk::Box {
public:
    static constexpr int kDialogMinWindowWidth = 600;

    struct Params {
        SpaceSelectionChanged onChanged{};
        std::set<std::string> initialSelection{};
        bool multiSelect = true;
        SpaceSelectable canSelect{};
    };
    explicit SpaceShareField(Params params);
    ~SpaceShareField() override;

    const std::vector<std::string>& selection() const { return selected_; }
    // Names of chosen spaces that cannot be chosen again.
    const std::map<std::string, std::string>& extraLabels() const { return extraLabels_; }
    // Opens the picker, as a tap on the row does.
    void open();

private:
    void bind(platform::ProviderContainer& container);
    void set(std::vector<std::string> ids);
    void rebuild();

    Params params_;
    std::vector<std::string> selected_;
    std::map<std::string, std::string> extraLabels_;
    platform::ProviderContainer* container_ = nullptr;
    platform::AsyncValue<std::vector<SpaceTreeGroup>> tree_ = platform::AsyncValue<std::vector<SpaceTreeGroup>>::loading();
    Gtk::Label* summary_ = nullptr;
    Gtk::Box* chips_ = nullptr;
    std::function<void()> closeOpen_;
};

}  // namespace quorvane

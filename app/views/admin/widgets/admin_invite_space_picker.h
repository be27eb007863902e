#pragma once
// The invite form's optional space: a search over every space of the
// administration, up to six live matches, and once one is chosen a tile
// with "Change". The chosen space lives in the form, which passes it back
// in; the picker keeps only its search text and focus, and watches the
// space list only while its results show.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/admin/admin_space_model.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"
#include "platform/state/provider.h"

namespace quorvane {

class MIcon;

class AdminInviteSpacePicker : public Gtk::Box {
public:
    using OnChanged = std::function<void(std::optional<AdminSpaceModel>)>;
    AdminInviteSpacePicker(platform::ProviderContainer& container, OnChanged onChanged);
    ~AdminInviteSpacePicker() override;

    // The form's choice and whether it is not submitting, on every rebuild.
    void update(const std::optional<AdminSpaceModel>& selected, bool enabled);

    Gtk::Entry& searchField() { return search_; }
    bool watchingSpaces() const { return watch_.has_value(); }

private:
    void refresh();
    void showResults();
    void choose(const AdminSpaceModel& space);
    // Focus moves after its focus-out is told: look once it has landed.
    void refreshSoon();
    bool focusWithin() const;
    void dropSpaces();

    platform::ProviderContainer& container_;
    OnChanged onChanged_;
    std::optional<AdminSpaceModel> selected_;
    bool enabled_ = true;
    std::optional<platform::ProviderSubscription> watch_;
    std::optional<platform::AsyncValue<std::vector<AdminSpaceModel>>> spaces_;

    Gtk::Entry search_;
    Gtk::Box results_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::ProgressBar loading_;
    Gtk::Label failed_;
    Gtk::Label none_;
    Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box tile_{Gtk::ORIENTATION_HORIZONTAL, 12};
    MIcon* tileIcon_ = nullptr;
    Gtk::Label tileName_;
    Gtk::Label tileCount_;
    Gtk::Button change_{"Change"};
    std::vector<Gtk::Button*> rows_;
    std::vector<std::string> shownIds_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

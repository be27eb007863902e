#pragma once
// The subspaces tab of a space's administration page: its table (or why
// there is none) and the floating button that creates one.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/space/space_model.h"
#include "platform/async/lifetime.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class KindChip : public Gtk::Label {
public:
    explicit KindChip(std::optional<SubspaceKind> kind);
};

class SpaceSubspacesBody : public Gtk::Box {
public:
    SpaceSubspacesBody(platform::ProviderContainer& container, SpaceModel parent);
    ~SpaceSubspacesBody() override;
    // "unsupported", "loading", "error", "empty" or "table".
    const std::string& shown() const { return shown_; }
    // The table's rows, in order (the row widgets, named by subspace id).
    const std::vector<Gtk::Widget*>& rows() const { return rows_; }
    void openSubspace(const std::string& id);

private:
    void show(const std::string& what, Gtk::Widget* content);
    Gtk::Widget* table(const std::vector<SpaceModel>& subspaces);

    platform::ProviderContainer& container_;
    SpaceModel parent_;
    std::string shown_;
    Gtk::Widget* content_ = nullptr;
    std::vector<Gtk::Widget*> rows_;
    platform::WidgetLifetime lifetime_;
};

class SpaceSubspacesFab : public Gtk::Box {
public:
    SpaceSubspacesFab(platform::ProviderContainer& container, SpaceModel parent);
    Gtk::Button* button() const { return button_; }

private:
    Gtk::Button* button_ = nullptr;
};

}  // namespace quorvane

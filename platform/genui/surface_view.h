#pragma once
// One surface drawn from its catalog, starting at its component "root".
// Each component's view sits in a holder kept under the component's id: an
// update that keeps a component's id and name keeps its view and whatever
// state the view holds; a new name builds it afresh. A component that
// cannot be built (a name the catalog lacks, a missing child, a builder
// that fails) shows a short placeholder and is reported to the controller.
#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/genui/a2ui_conversation.h"

namespace platform::genui {

class SurfaceView : public Gtk::Box {
public:
    SurfaceView(A2uiConversation& conversation, std::string surfaceId);
    ~SurfaceView() override;

    // Draws the surface as the controller now holds it.
    void refresh();
    const std::string& surfaceId() const { return surfaceId_; }
    // The view built for a component, or null.
    Gtk::Widget* componentView(const std::string& componentId) const;
    // How many times a builder ran.
    std::size_t builds() const { return builds_; }
    bool showsNothing() const { return get_children().empty(); }

private:
    struct Slot {
        std::string name;
        std::unique_ptr<Gtk::Box> holder;
        Gtk::Widget* view = nullptr;
        std::vector<std::string> children;  // what its builder asked for
    };
    Gtk::Widget* build(const std::string& id, std::set<std::string>& building);
    void markUsed(const std::string& id);
    void detach(Slot& slot);
    void detachAll();

    A2uiConversation& conversation_;
    std::string surfaceId_;
    std::map<std::string, Slot> slots_;
    std::set<std::string> used_;
    std::size_t builds_ = 0;
};

}  // namespace platform::genui

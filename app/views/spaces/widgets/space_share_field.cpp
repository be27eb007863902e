#include "app/views/spaces/widgets/space_share_field.h"

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/providers/spaces/space_by_id.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "app/views/spaces/widgets/spaces_styles.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "platform/state/providers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/draggable_sheet.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

class ShareFieldRow : public MTappable {
public:
    ShareFieldRow() : MTappable("ShareFieldRow") {}
};

}  // namespace

std::string spaceShareSummary(std::size_t count) {
    if (count == 0) return "No spaces selected";
    if (count == 1) return "1 space selected";
    return std::to_string(count) + " spaces selected";
}

SpaceShareField::SpaceShareField(Params params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      params_(std::move(params)),
      selected_(params_.initialSelection.begin(), params_.initialSelection.end()) {
    ensureSpacesStyles();
    auto* row = Gtk::make_managed<ShareFieldRow>();
    row->set_name(SpaceShareFieldKeys::field);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    // The box draws the border and padding: the tappable draws neither.
    line->get_style_context()->add_class("spaces-share-field");
    line->pack_start(*Gtk::make_managed<MIcon>("group_add", 22), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* title = Gtk::make_managed<Gtk::Label>("Share to spaces");
    title->set_xalign(0);
    title->get_style_context()->add_class("spaces-row-title");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    summary_ = Gtk::make_managed<Gtk::Label>();
    summary_->set_name(SpaceShareFieldKeys::summary);
    summary_->set_xalign(0);
    summary_->set_ellipsize(Pango::ELLIPSIZE_END);
    summary_->get_style_context()->add_class("spaces-muted");
    texts->pack_start(*summary_, Gtk::PACK_SHRINK);
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    line->pack_end(*Gtk::make_managed<MIcon>("chevron_right", 22), Gtk::PACK_SHRINK);
    row->add(*line);
    a11y::setRole(*row, ATK_ROLE_PUSH_BUTTON);
    row->setOnTap([this] { open(); });
    pack_start(*row, Gtk::PACK_SHRINK);
    chips_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*chips_, Gtk::PACK_SHRINK);
    show_all();
    rebuild();
    whenInSpacesScope(*this, [this](platform::ProviderContainer& c) { bind(c); });
}

SpaceShareField::~SpaceShareField() {
    if (auto close = std::move(closeOpen_)) close();
}

void SpaceShareField::bind(platform::ProviderContainer& container) {
    container_ = &container;
    platform::ProviderBinding::watch(*this, container, mySpaceTreeProvider,
                                     [this](const platform::AsyncValue<std::vector<SpaceTreeGroup>>& next) {
                                         tree_ = next;
                                         rebuild();
                                     });
}

void SpaceShareField::set(std::vector<std::string> ids) {
    selected_ = std::move(ids);
    rebuild();
    if (params_.onChanged) params_.onChanged(selected_);
}

void SpaceShareField::rebuild() {
    std::vector<SpaceModel> flat;
    if (const auto* tree = tree_.valueOrNull()) {
        for (const SpaceTreeGroup& g : *tree) {
            flat.push_back(g.root);
            flat.insert(flat.end(), g.children.begin(), g.children.end());
        }
    }
    std::map<std::string, SpaceModel> all, selectable;
    for (const SpaceModel& s : flat) {
        all.emplace(s.id, s);
        if (params_.canSelect && params_.canSelect(s)) selectable.emplace(s.id, s);
    }
    extraLabels_.clear();
    for (const std::string& id : selected_) {
        if (selectable.count(id)) continue;
        if (auto it = all.find(id); it != all.end()) {
            extraLabels_[id] = it->second.name;
        } else if (tree_.hasValue() && container_) {
            const std::optional<SpaceModel> one = platform::read(*container_, spaceByIdProvider(id));
            if (one) extraLabels_[id] = one->name;
        }
    }
    summary_->set_text(spaceShareSummary(selected_.size()));
    a11y::setName(*get_children().front(), "Share to spaces, " + spaceShareSummary(selected_.size()));
    for (Gtk::Widget* child : chips_->get_children()) platform::discardChild(*chips_, *child);
    const auto entries = selectedSpaceEntries(selected_, extraLabels_, selectable);
    if (!entries.empty()) {
        chips_->pack_start(*Gtk::make_managed<SelectedSpaceChips>(entries,
                                                                  [this](const std::string& id) {
                                                                      auto copy = selected_;
                                                                      copy.erase(std::remove(copy.begin(), copy.end(), id),
                                                                                 copy.end());
                                                                      Glib::signal_idle().connect_once(
                                                                          [watch = platform::WidgetWatch(*this), this,
                                                                           copy] {
                                                                              if (watch.get()) set(copy);
                                                                          });
                                                                  }),
                           Gtk::PACK_SHRINK);
    }
    chips_->show_all();
}

void SpaceShareField::open() {
    if (closeOpen_) return;
    auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
    const int width = top ? top->get_width() : 0;
    const int height = top ? top->get_height() : 0;
    const std::set<std::string> current(selected_.begin(), selected_.end());
    auto makePicker = [this, current](std::function<void()> done) {
        GroupedSpacePicker::Params p;
        p.initialSelection = current;
        p.onChanged = [watch = platform::WidgetWatch(*this), this](std::vector<std::string> ids) {
            if (watch.get()) set(std::move(ids));
        };
        p.multiSelect = params_.multiSelect;
        p.canSelect = params_.canSelect;
        p.onDone = std::move(done);
        p.extraLabels = extraLabels_;
        return Gtk::make_managed<GroupedSpacePicker>(std::move(p));
    };
    auto watch = platform::WidgetWatch(*this);
    if (width >= kDialogMinWindowWidth) {
        auto pending = platform::showDialog<bool>(*this, [this, makePicker, width, height](
                                                              std::shared_ptr<platform::DialogHandle<bool>> handle) {
            std::weak_ptr<platform::DialogHandle<bool>> weak = handle;
            auto* picker = makePicker([weak] {
                if (auto h = weak.lock()) h->close(true);
            });
            picker->set_size_request(std::min(560, width - 48), std::min(640, std::max(240, height - 96)));
            closeOpen_ = [weak] {
                if (auto h = weak.lock()) h->dismiss();
            };
            return picker;
        });
        pending.then([watch, this](std::optional<bool>) {
            if (watch.get()) closeOpen_ = nullptr;
        }).ignore();
        return;
    }
    platform::DraggableSheetOptions options;
    options.title = "Share to spaces";
    options.snaps.initial = 0.75;
    options.snaps.lowest = 0.4;
    options.snaps.highest = 0.95;
    auto pending = platform::showDraggableSheet<bool>(
        *this,
        [this, makePicker](std::shared_ptr<platform::SheetHandle<bool>> handle) {
            std::weak_ptr<platform::SheetHandle<bool>> weak = handle;
            closeOpen_ = [weak] {
                if (auto h = weak.lock()) h->dismiss();
            };
            return makePicker([weak] {
                if (auto h = weak.lock()) h->close(true);
            });
        },
        options);
    pending.then([watch, this](std::optional<bool>) {
        if (watch.get()) closeOpen_ = nullptr;
    }).ignore();
}

}  // namespace quorvane

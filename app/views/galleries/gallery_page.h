#pragma once
// The page with every stored photo of a case or an article in a grid whose
// columns follow the window's width. The owner holds a photo, drags it to
// another place and saves the new order with "Update Changes".
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "app/models/enums/post_kind.h"
#include "app/models/photo/photo_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"
#include "platform/ui/reorderable_items.h"

namespace quorvane {

inline constexpr const char* kGalleryReorderFailedText = "Couldn't save the new order. Please try again.";
inline constexpr const char* kGallerySubtitle = "Tap to view, hold and drag to reorder";

// 3 under 700 pixels, 5 under 1000, 8 under 1300, else 12.
int galleryColumnsForWidth(int width);
// Where the framed photo is after a move from `from` to `to`.
int highlightAfterMove(int highlighted, int from, int to);

class GalleryPage : public Gtk::Box {
public:
    struct Params {
        std::vector<PhotoModel> photos;
        std::string title;
        bool reorderable = false;
        std::string parentId;
        PostKind postKind = PostKind::cases;
        int highlightedIndex = -1;
    };
    GalleryPage(platform::ProviderContainer& container, Params params);
    ~GalleryPage() override;

    const std::vector<PhotoModel>& working() const { return working_; }
    int highlighted() const { return highlighted_; }
    bool saving() const { return saving_; }
    bool isOrderChanged() const;
    platform::ReorderableItems& grid() { return *grid_; }
    Gtk::Button& updateButton() { return update_; }
    std::string cellLabel(int position) const;

    void move(int from, int to);
    platform::Future<void> saveOrder();

protected:
    void on_map() override;
    void on_unmap() override;

private:
    void followWindowWidth(int width);
    void rebuild();
    void refreshBar();
    void openPhoto(const std::string& id);

    platform::ProviderContainer& container_;
    Params params_;
    std::vector<PhotoModel> working_;
    int highlighted_;
    bool saving_ = false;
    Gtk::Button back_;
    Gtk::Label subtitle_;
    Gtk::Button update_;
    platform::ReorderableItems* grid_ = nullptr;
    sigc::connection windowResized_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane

#include "app/staggered_grid/staggered_grid.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include "app/staggered_grid/widgets/sliver.h"

namespace quorvane::staggered_grid {

namespace {

std::shared_ptr<const SliverChildBuilderDelegate> childDelegate(StaggeredGrid::ItemBuilder itemBuilder,
                                                                int itemCount,
                                                                std::function<std::string(int)> accessibleName) {
    auto d = std::make_shared<SliverChildBuilderDelegate>();
    d->builder = std::move(itemBuilder);
    d->childCount = std::max(0, itemCount);
    d->accessibleName = std::move(accessibleName);
    return d;
}

std::shared_ptr<const SliverStaggeredGridDelegate> gridDelegate(int crossAxisCount,
                                                                StaggeredGrid::TileBuilder tileBuilder,
                                                                int itemCount) {
    return std::make_shared<SliverStaggeredGridDelegateWithFixedCrossAxisCount>(
        crossAxisCount, StaggeredTileBuilder(std::move(tileBuilder)), std::max(0, itemCount));
}

}  // namespace

StaggeredGrid* StaggeredGrid::countBuilder(int crossAxisCount, ItemBuilder itemBuilder, int itemCount,
                                           EdgeInsets padding, TileBuilder tileBuilder, Options options) {
    return new StaggeredGrid(crossAxisCount, std::move(itemBuilder), itemCount, padding, std::move(tileBuilder),
                             std::move(options));
}

StaggeredGrid::StaggeredGrid(int crossAxisCount, ItemBuilder itemBuilder, int itemCount, EdgeInsets padding,
                             TileBuilder tileBuilder, Options options)
    : crossAxisCount_(crossAxisCount), options_(std::move(options)) {
    sliver_ = std::make_unique<SliverStaggeredGrid>(
        childDelegate(std::move(itemBuilder), itemCount, options_.tileAccessibleName),
        gridDelegate(crossAxisCount, std::move(tileBuilder), itemCount), padding, options_.cacheExtent);
    if (options_.controller) sliver_->setAdjustment(options_.controller);
    sliver_->setOnDestroy([this]() { delete this; });
    if (!options_.accessibleName.empty())
        atk_object_set_name(gtk_widget_get_accessible(sliver_->widget()), options_.accessibleName.c_str());
}

StaggeredGrid::~StaggeredGrid() = default;

void StaggeredGrid::update(ItemBuilder itemBuilder, int itemCount, TileBuilder tileBuilder) {
    sliver_->update(childDelegate(std::move(itemBuilder), itemCount, options_.tileAccessibleName),
                    gridDelegate(crossAxisCount_, std::move(tileBuilder), itemCount));
}

Gtk::Widget& StaggeredGrid::widget() { return *Glib::wrap(sliver_->widget()); }
GtkWidget* StaggeredGrid::gobj() const { return sliver_->widget(); }

}  // namespace quorvane::staggered_grid

#include "app/views/spaces/widgets/spaces_styles.h"

#include <gtkmm/widget.h>

#include <memory>

#include "platform/ui/provider_binding.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

const char* const kSpacesCss =
    ".spaces-page { background-color: @scaffold_background; }\n"
    ".spaces-category-header { font-size: 11px; font-weight: 700; color: @primary; letter-spacing: 0.6px; }\n"
    ".spaces-row { border-radius: 12px; background-color: @surface_container; padding: 8px 10px; }\n"
    ".spaces-subrow { border-radius: 10px; background-color: @surface_container_low; padding: 6px 8px; }\n"
    ".spaces-row-title { font-weight: 600; }\n"
    ".spaces-muted { color: @on_surface_variant; font-size: 12px; }\n"
    ".spaces-primary { color: @primary; }\n"
    ".spaces-subtree { border-left: 2px solid alpha(@outline, 0.6); padding-left: 8px; }\n"
    ".spaces-count-chip { border-radius: 10px; padding: 2px 8px; font-size: 11px; color: @primary; "
    "background-color: alpha(@primary, 0.08); }\n"
    ".spaces-count-chip.open { background-color: alpha(@primary, 0.18); }\n"
    ".spaces-kind-tag { border-radius: 8px; padding: 1px 6px; font-size: 11px; color: @primary; "
    "background-color: alpha(@primary, 0.1); }\n"
    ".spaces-badge { border-radius: 10px; padding: 2px 10px; font-size: 11px; font-weight: 600; }\n"
    "button.spaces-badge { min-height: 0; min-width: 0; padding: 2px 10px; box-shadow: none; }\n"
    ".spaces-badge.owner { background-color: @primary; color: @on_primary; }\n"
    ".spaces-badge.member { background-color: @secondary; color: @on_secondary; }\n"
    ".spaces-badge.outlined { border: 1px solid @primary; color: @primary; background-color: transparent; }\n"
    ".spaces-footer { border-radius: 12px; border: 1px solid @outline_variant; padding: 14px; }\n"
    ".spaces-tinted-circle { border-radius: 999px; background-color: alpha(@primary, 0.12); color: @primary; }\n"
    ".spaces-title { font-size: 20px; font-weight: 700; }\n"
    ".spaces-heading { font-size: 18px; font-weight: 700; }\n"
    ".spaces-feature-chip { border-radius: 8px; padding: 2px 8px; font-size: 11px; color: @on_surface_variant; "
    "background-color: alpha(@on_surface, 0.08); }\n"
    ".spaces-subkind { font-size: 11px; font-weight: 700; color: @primary; }\n"
    ".spaces-error-text { color: @error; }\n"
    ".spaces-caption { color: @on_surface_variant; font-size: 12px; }\n"
    ".spaces-picker-row { border-radius: 8px; padding: 4px 8px; }\n"
    ".spaces-picker-row.selected { background-color: alpha(@primary, 0.1); }\n"
    ".spaces-request-error { border-radius: 8px; padding: 10px 12px; background-color: @error_container; "
    "color: @on_error_container; }\n"
    ".spaces-sheet-handle { border-radius: 3px; background-color: alpha(@on_surface_variant, 0.4); }\n"
    ".spaces-share-field { border-radius: 10px; border: 1px solid @outline_variant; padding: 10px 12px; }\n";

}  // namespace

void ensureSpacesStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(kSpacesCss);
}

void whenInSpacesScope(Gtk::Widget& widget, std::function<void(platform::ProviderContainer&)> ready) {
    if (platform::ProviderContainer* c = platform::ProviderScope::of(widget)) {
        ready(*c);
        return;
    }
    auto pending = std::make_shared<std::function<void(platform::ProviderContainer&)>>(std::move(ready));
    auto connection = std::make_shared<sigc::connection>();
    *connection = widget.signal_hierarchy_changed().connect([&widget, pending, connection](Gtk::Widget*) {
        platform::ProviderContainer* c = platform::ProviderScope::of(widget);
        if (!c || !*pending) return;
        auto run = std::move(*pending);
        *pending = nullptr;
        connection->disconnect();
        run(*c);
    });
}

}  // namespace quorvane

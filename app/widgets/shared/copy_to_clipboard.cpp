#include "app/widgets/shared/copy_to_clipboard.h"

#include <gtkmm/widget.h>

#include "app/widgets/quorvane/m_overlays.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/widget_watch.h"

namespace quorvane {

namespace {

class GtkTextClipboard final : public TextClipboard {
public:
    platform::Future<bool> setText(Gtk::Widget& context, const std::string& text) override {
        GtkClipboard* clipboard = gtk_widget_get_clipboard(context.gobj(), GDK_SELECTION_CLIPBOARD);
        if (!clipboard) return platform::Future<bool>::ready(false);
        gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
        // Reading it back is the display's confirmation that it took it.
        struct Pending {
            platform::Promise<bool> promise;
            std::string expected;
        };
        auto* pending = new Pending{platform::Promise<bool>(), text};
        auto answer = pending->promise.future();
        gtk_clipboard_request_text(
            clipboard,
            [](GtkClipboard*, const gchar* got, gpointer data) {
                auto* p = static_cast<Pending*>(data);
                p->promise.setValue(got && p->expected == got);
                delete p;
            },
            pending);
        return answer;
    }
};

constexpr const char* kCopyFailed = "Couldn't copy. Please try again.";

}  // namespace

std::shared_ptr<TextClipboard> systemTextClipboard() { return std::make_shared<GtkTextClipboard>(); }

const platform::Provider<std::shared_ptr<TextClipboard>> textClipboardProvider(
    "textClipboardProvider", [](platform::Ref) { return systemTextClipboard(); }, platform::Lifetime::kept);

platform::Future<bool> copyToClipboard(Gtk::Widget& context, std::string text, bool isWeb) {
    platform::WidgetWatch watch(context);
    std::shared_ptr<TextClipboard> clipboard;
    if (platform::ProviderContainer* container = platform::ProviderScope::of(context))
        clipboard = platform::read(*container, textClipboardProvider);
    if (!clipboard) clipboard = systemTextClipboard();
    bool copied = false;
    try {
        auto pending = clipboard->setText(context, text);
        copied = co_await std::move(pending);
    } catch (...) {
        copied = false;
    }
    if (!copied && !isWeb && watch.mounted()) showMToast(*watch.get(), kCopyFailed, MToastTone::error);
    co_return copied;
}

}  // namespace quorvane

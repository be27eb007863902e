#include "app/widgets/quorvane/text_input_formatting.h"

#include <gtk/gtk.h>
#include <gtkmm/entry.h>

#include <cstring>
#include <memory>

namespace quorvane {

namespace {

struct Binding {
    TextInputFormatters formatters;
    bool busy = false;
};

TextEditingValue currentValue(GtkEditable* e) {
    const char* t = gtk_entry_get_text(GTK_ENTRY(e));
    int start = 0, end = 0;
    const int pos = gtk_editable_get_position(e);
    if (!gtk_editable_get_selection_bounds(e, &start, &end)) start = end = pos;
    return {t ? t : "", {start, end}};
}

TextEditingValue run(const Binding& b, const TextEditingValue& before, TextEditingValue proposed) {
    for (const auto& f : b.formatters) proposed = f->formatEditUpdate(before, proposed);
    return proposed;
}

void show(GtkEditable* e, Binding& b, const TextEditingValue& v) {
    b.busy = true;
    gtk_entry_set_text(GTK_ENTRY(e), v.text.c_str());
    b.busy = false;
}

void onInsert(GtkEditable* e, const gchar* text, gint length, gint* position, gpointer data) {
    auto* b = static_cast<Binding*>(data);
    if (b->busy) return;
    const TextEditingValue before = currentValue(e);
    const std::string inserted(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    // The text the edit proposes: `inserted` at the position, in characters.
    const char* base = before.text.c_str();
    const char* at = g_utf8_offset_to_pointer(base, *position);
    const std::string proposedText = std::string(base, at) + inserted + std::string(at);
    const int caret = *position + static_cast<int>(g_utf8_strlen(inserted.c_str(), -1));
    const TextEditingValue result = run(*b, before, {proposedText, TextSelection::collapsed(caret)});
    g_signal_stop_emission_by_name(e, "insert-text");
    show(e, *b, result);
    // The entry moves its caret to *position once the insertion returns.
    *position = result.selection.baseOffset >= 0 ? result.selection.baseOffset
                                                 : static_cast<int>(g_utf8_strlen(result.text.c_str(), -1));
}

void onDelete(GtkEditable* e, gint start, gint end, gpointer data) {
    auto* b = static_cast<Binding*>(data);
    if (b->busy) return;
    const TextEditingValue before = currentValue(e);
    const char* base = before.text.c_str();
    const int len = static_cast<int>(g_utf8_strlen(base, -1));
    if (end < 0 || end > len) end = len;
    if (start >= end) return;
    const char* from = g_utf8_offset_to_pointer(base, start);
    const char* to = g_utf8_offset_to_pointer(base, end);
    const std::string proposedText = std::string(base, from) + std::string(to);
    const TextEditingValue proposed{proposedText, TextSelection::collapsed(start)};
    const TextEditingValue result = run(*b, before, proposed);
    if (result == proposed) return;  // the deletion goes ahead as it is
    g_signal_stop_emission_by_name(e, "delete-text");
    show(e, *b, result);
    gtk_editable_set_position(e, result.selection.baseOffset);
}

}  // namespace

void attachInputFormatters(Gtk::Entry& entry, TextInputFormatters formatters) {
    if (formatters.empty()) return;
    auto* b = new Binding{std::move(formatters), false};
    g_object_set_data_full(G_OBJECT(entry.gobj()), "quorvane-input-formatters", b,
                           [](gpointer p) { delete static_cast<Binding*>(p); });
    g_signal_connect(entry.gobj(), "insert-text", G_CALLBACK(onInsert), b);
    g_signal_connect(entry.gobj(), "delete-text", G_CALLBACK(onDelete), b);
}

}  // namespace quorvane

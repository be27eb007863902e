#include "platform/ui/counted_text.h"

#include <gtk/gtk.h>
#include <pango/pango.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

std::size_t unitsOf(gunichar c, LengthUnit unit) { return unit == LengthUnit::utf16 && c > 0xFFFF ? 2 : 1; }

std::string_view validPart(std::string_view text) {
    const char* end = nullptr;
    g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end);
    return text.substr(0, static_cast<std::size_t>(end - text.data()));
}

void nameAccessible(Gtk::Widget& w, const std::string& name) {
    if (!name.empty()) atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(w.gobj())), name.c_str());
}

}  // namespace

std::size_t textLength(std::string_view utf8, LengthUnit unit) {
    const std::string_view text = validPart(utf8);
    std::size_t n = 0;
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p))
        n += unitsOf(g_utf8_get_char(p), unit);
    return n;
}

std::size_t fittingPrefix(std::string_view utf8, std::size_t room, LengthUnit unit) {
    const std::string_view text = validPart(utf8);
    if (text.empty() || room == 0) return 0;
    const glong chars = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
    std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(chars) + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_get_default(), attrs.data(),
                        static_cast<int>(attrs.size()));
    std::size_t used = 0, lastCluster = 0;
    glong index = 0;
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p), ++index) {
        used += unitsOf(g_utf8_get_char(p), unit);
        if (used > room) break;
        const std::size_t end = static_cast<std::size_t>(g_utf8_next_char(p) - text.data());
        if (attrs[static_cast<std::size_t>(index) + 1].is_cursor_position) lastCluster = end;
    }
    // A cluster that does not fit whole is dropped whole.
    return lastCluster;
}

TextLimit::TextLimit(const CountedTextParams& params) : params_(params) {}

std::size_t TextLimit::admit(std::string_view current, std::string_view inserted) const {
    const std::size_t used = length(current);
    const std::size_t room = params_.maxLength > used ? params_.maxLength - used : 0;
    if (length(inserted) <= room) return inserted.size();
    return fittingPrefix(inserted, room, params_.unit);
}

void TextLimit::update(Gtk::Label& counter, Gtk::Widget& input, std::string_view text) const {
    const std::size_t n = length(text);
    const std::string shown = params_.counterText ? params_.counterText(n, params_.maxLength)
                                                  : std::to_string(n) + "/" + std::to_string(params_.maxLength);
    counter.set_text(shown);
    atk_object_set_description(gtk_widget_get_accessible(input.gobj()), shown.c_str());
}

namespace {

void styleCounter(Gtk::Label& counter) {
    counter.get_style_context()->add_class("counter");
    counter.get_style_context()->add_class("dim-label");
    counter.set_halign(Gtk::ALIGN_END);
}

}  // namespace

CountedEntry::CountedEntry(CountedTextParams params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), params_(std::move(params)) {
    get_style_context()->add_class("counted-text");
    styleCounter(counter_);
    nameAccessible(entry_, params_.accessibleName);
    g_signal_connect(entry_.gobj(), "insert-text", G_CALLBACK(&CountedEntry::onInsert), this);
    entry_.signal_changed().connect([this] {
        const std::string t = entry_.get_text();
        limit_.update(counter_, entry_, t);
        if (params_.onChanged) params_.onChanged(t);
    });
    setText(params_.text);
    limit_.update(counter_, entry_, entry_.get_text().raw());
    pack_start(entry_, Gtk::PACK_SHRINK);
    pack_start(counter_, Gtk::PACK_SHRINK);
    show_all_children();
}

void CountedEntry::setText(const std::string& text) {
    inserting_ = true;
    entry_.set_text(text);
    inserting_ = false;
}

void CountedEntry::onInsert(GtkEditable* editable, const char* text, int length, int* position, gpointer data) {
    auto* self = static_cast<CountedEntry*>(data);
    if (self->inserting_) return;
    const std::string_view inserted(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    const std::size_t take = self->limit_.admit(gtk_entry_get_text(GTK_ENTRY(editable)), inserted);
    if (take == inserted.size()) return;
    g_signal_stop_emission_by_name(editable, "insert-text");
    gtk_widget_error_bell(GTK_WIDGET(editable));
    if (take == 0) return;
    self->inserting_ = true;
    gtk_editable_insert_text(editable, text, static_cast<int>(take), position);
    self->inserting_ = false;
}

CountedTextView::CountedTextView(CountedTextParams params, int minLines, int maxLines)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), params_(std::move(params)), minLines_(minLines), maxLines_(maxLines) {
    get_style_context()->add_class("counted-text");
    styleCounter(counter_);
    nameAccessible(view_, params_.accessibleName);
    view_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    view_.set_accepts_tab(false);  // Tab moves on, as in every other field
    view_.set_left_margin(8);
    view_.set_right_margin(8);
    view_.set_top_margin(6);
    view_.set_bottom_margin(6);
    auto buffer = view_.get_buffer();
    g_signal_connect(buffer->gobj(), "insert-text", G_CALLBACK(&CountedTextView::onInsert), this);
    buffer->signal_changed().connect([this] {
        const std::string t = text();
        limit_.update(counter_, view_, t);
        if (params_.onChanged) params_.onChanged(t);
    });
    setText(params_.text);
    limit_.update(counter_, view_, text());
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_shadow_type(Gtk::SHADOW_IN);
    scroller_.add(view_);
    pack_start(scroller_, Gtk::PACK_SHRINK);
    pack_start(counter_, Gtk::PACK_SHRINK);
    view_.signal_style_updated().connect([this] { fitHeight(); });
    fitHeight();
    show_all_children();
}

std::string CountedTextView::text() const {
    auto buffer = const_cast<Gtk::TextView&>(view_).get_buffer();
    return buffer->get_text(true);
}

void CountedTextView::setText(const std::string& text) {
    inserting_ = true;
    view_.get_buffer()->set_text(text);
    inserting_ = false;
}

void CountedTextView::fitHeight() {
    auto metrics = view_.get_pango_context()->get_metrics(view_.get_style_context()->get_font());
    const int line = (metrics.get_ascent() + metrics.get_descent()) / PANGO_SCALE;
    const int pad = view_.get_top_margin() + view_.get_bottom_margin() + 2;
    scroller_.set_min_content_height(minLines_ * line + pad);
    scroller_.set_max_content_height(std::max(minLines_, maxLines_) * line + pad);
    scroller_.set_propagate_natural_height(true);
}

void CountedTextView::onInsert(GtkTextBuffer* buffer, GtkTextIter* at, const char* text, int length, gpointer data) {
    auto* self = static_cast<CountedTextView*>(data);
    if (self->inserting_) return;
    const std::string_view inserted(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    const std::size_t take = self->limit_.admit(self->text(), inserted);
    if (take == inserted.size()) return;
    g_signal_stop_emission_by_name(buffer, "insert-text");
    gtk_widget_error_bell(GTK_WIDGET(self->view_.gobj()));
    if (take == 0) return;
    // Inserted through the signal again, so GTK's own handler keeps `at` valid.
    self->inserting_ = true;
    g_signal_emit_by_name(buffer, "insert-text", at, text, static_cast<int>(take));
    self->inserting_ = false;
}

}  // namespace platform

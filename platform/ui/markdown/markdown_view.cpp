#include "platform/ui/markdown/markdown_view.h"
#include "platform/ui/ui_styles.h"

#include <atk/atk.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <gtk/gtk.h>
#include <gtkmm/frame.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/state/providers.h"
#include "platform/ui/markdown/markdown_links.h"
#include "platform/ui/provider_binding.h"

namespace platform {

namespace {

void ensureMarkdownStyles() {
    static bool done = false;
    if (done) return;
    done = addFallbackStyles(
        ".markdown-code-block { background-color: alpha(currentColor, 0.07); border-radius: 8px; }\n"
        ".markdown-quote { border-left: 3px solid alpha(currentColor, 0.3); }\n"
        ".markdown-table { border: 1px solid alpha(currentColor, 0.25); }\n"
        ".markdown-table-cell { border-left: 1px solid alpha(currentColor, 0.25);"
        "  border-top: 1px solid alpha(currentColor, 0.25); }\n"
        ".markdown-table-cell.first-column { border-left-width: 0; }\n"
        ".markdown-table-cell.first-row { border-top-width: 0; }\n"
        // Until a theme gives its title styles.
        ".markdown-heading-1 { font-size: 150%; font-weight: bold; }\n"
        ".markdown-heading-2 { font-size: 130%; font-weight: bold; }\n"
        ".markdown-heading-3, .markdown-heading-4, .markdown-heading-5, .markdown-heading-6"
        " { font-size: 110%; font-weight: bold; }\n");
}

// One parse of a text with the extensions we render.
class Parsed {
public:
    explicit Parsed(const std::string& text) {
        cmark_gfm_core_extensions_ensure_registered();
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_SOURCEPOS | CMARK_OPT_VALIDATE_UTF8);
        for (const char* name : {"table", "strikethrough", "autolink"})
            if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name))
                cmark_parser_attach_syntax_extension(parser, ext);
        cmark_parser_feed(parser, text.data(), text.size());
        doc_ = cmark_parser_finish(parser);
        cmark_parser_free(parser);
    }
    ~Parsed() {
        if (doc_) cmark_node_free(doc_);
    }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;
    cmark_node* document() const { return doc_; }

private:
    cmark_node* doc_ = nullptr;
};

std::string escape(const char* text) {
    if (!text) return {};
    gchar* e = g_markup_escape_text(text, -1);
    std::string out(e);
    g_free(e);
    return out;
}

bool isExtension(cmark_node* n, const char* name) {
    const char* type = cmark_node_get_type_string(n);
    return type && std::strcmp(type, name) == 0;
}

void inlineMarkup(cmark_node* parent, std::string& out);

void wrapped(cmark_node* n, const char* open, const char* close, std::string& out) {
    out += open;
    inlineMarkup(n, out);
    out += close;
}

void inlineMarkup(cmark_node* parent, std::string& out) {
    for (cmark_node* n = cmark_node_first_child(parent); n; n = cmark_node_next(n)) {
        switch (cmark_node_get_type(n)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE:
            out += escape(cmark_node_get_literal(n));
            break;
        case CMARK_NODE_SOFTBREAK:
            out += ' ';
            break;
        case CMARK_NODE_LINEBREAK:
            out += '\n';
            break;
        case CMARK_NODE_CODE:
            out += "<tt>" + escape(cmark_node_get_literal(n)) + "</tt>";
            break;
        case CMARK_NODE_EMPH:
            wrapped(n, "<i>", "</i>", out);
            break;
        case CMARK_NODE_STRONG:
            wrapped(n, "<b>", "</b>", out);
            break;
        case CMARK_NODE_LINK: {
            const char* url = cmark_node_get_url(n);
            if (url && isOpenableLink(url)) {
                // The target shows as the link's tooltip.
                out += "<a href=\"" + escape(url) + "\" title=\"" + escape(url) + "\">";
                inlineMarkup(n, out);
                out += "</a>";
            } else {
                inlineMarkup(n, out);
            }
            break;
        }
        case CMARK_NODE_IMAGE:
            // The alt text stands in; nothing is fetched.
            inlineMarkup(n, out);
            break;
        default:
            if (isExtension(n, "strikethrough")) wrapped(n, "<s>", "</s>", out);
            else inlineMarkup(n, out);
        }
    }
}

std::string literalWithoutFinalNewline(cmark_node* n) {
    std::string text = cmark_node_get_literal(n) ? cmark_node_get_literal(n) : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

void setRole(Gtk::Widget& w, AtkRole role) {
    if (AtkObject* a = gtk_widget_get_accessible(w.gobj())) atk_object_set_role(a, role);
}

const char* headingStyle(int level) {
    return level <= 1 ? "text-title-large" : level == 2 ? "text-title-medium" : "text-title-small";
}

struct Context {
    bool selectable = true;
    std::string bodyStyle;
    std::function<bool(const std::string&)> onLink;
};

// Blocks whose widget is one label: their kind and markup.
bool labelBlock(cmark_node* n, std::string& kind, std::string& markup) {
    switch (cmark_node_get_type(n)) {
    case CMARK_NODE_PARAGRAPH:
        kind = "markdown-paragraph";
        inlineMarkup(n, markup);
        return true;
    case CMARK_NODE_HEADING:
        kind = "markdown-heading-" + std::to_string(cmark_node_get_heading_level(n));
        inlineMarkup(n, markup);
        return true;
    case CMARK_NODE_HTML_BLOCK:
        // Shown as typed, never interpreted.
        kind = "markdown-html";
        markup = escape(literalWithoutFinalNewline(n).c_str());
        return true;
    default:
        return false;
    }
}

Gtk::Label* textLabel(const std::string& markup, const std::string& style, const Context& ctx, bool wrap = true) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_markup(markup);
    label->set_xalign(0);
    label->set_yalign(0);
    label->set_line_wrap(wrap);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_selectable(ctx.selectable);
    if (!style.empty()) label->get_style_context()->add_class(style);
    if (ctx.onLink)
        label->signal_activate_link().connect([onLink = ctx.onLink](const Glib::ustring& uri) { return onLink(uri); },
                                               false);
    return label;
}

std::string kindOf(cmark_node* n) {
    std::string kind, markup;
    if (labelBlock(n, kind, markup)) return kind;
    switch (cmark_node_get_type(n)) {
    case CMARK_NODE_CODE_BLOCK: return "markdown-code-block";
    case CMARK_NODE_THEMATIC_BREAK: return "markdown-rule";
    case CMARK_NODE_BLOCK_QUOTE: return "markdown-quote";
    case CMARK_NODE_LIST: return "markdown-list";
    default: return isExtension(n, "table") ? "markdown-table" : "markdown-block";
    }
}

Gtk::Widget* buildBlock(cmark_node* n, const Context& ctx, int listDepth);

Gtk::Box* blockColumn(cmark_node* parent, const Context& ctx, int listDepth, int spacing) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing);
    for (cmark_node* c = cmark_node_first_child(parent); c; c = cmark_node_next(c))
        box->pack_start(*buildBlock(c, ctx, listDepth), Gtk::PACK_SHRINK);
    return box;
}

Gtk::Widget* codeBlock(cmark_node* n, const Context& ctx) {
    auto* label = textLabel(escape(literalWithoutFinalNewline(n).c_str()), "monospace", ctx, false);
    // GTK 3 labels ignore CSS padding.
    label->set_margin_top(10);
    label->set_margin_bottom(10);
    label->set_margin_start(12);
    label->set_margin_end(12);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // Long lines scroll sideways instead of wrapping.
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller->set_propagate_natural_height(true);
    scroller->add(*label);
    return scroller;
}

Gtk::Widget* listBlock(cmark_node* n, const Context& ctx, int depth) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    setRole(*box, ATK_ROLE_LIST);
    box->set_margin_start(depth == 0 ? 8 : 4);
    const bool ordered = cmark_node_get_list_type(n) == CMARK_ORDERED_LIST;
    const char* delim = cmark_node_get_list_delim(n) == CMARK_PAREN_DELIM ? ")" : ".";
    static const char* const bullets[] = {"\u2022", "\u25E6", "\u25AA"};
    int number = cmark_node_get_list_start(n);
    for (cmark_node* item = cmark_node_first_child(n); item; item = cmark_node_next(item), ++number) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        row->set_name("markdown-list-item");
        setRole(*row, ATK_ROLE_LIST_ITEM);
        auto* marker = Gtk::make_managed<Gtk::Label>(ordered ? std::to_string(number) + delim : bullets[depth % 3]);
        marker->set_name("markdown-list-marker");
        marker->set_xalign(1);
        marker->set_valign(Gtk::ALIGN_START);
        marker->get_style_context()->add_class("markdown-list-marker");
        marker->get_style_context()->add_class(ctx.bodyStyle);
        row->pack_start(*marker, Gtk::PACK_SHRINK);
        row->pack_start(*blockColumn(item, ctx, depth + 1, 4), Gtk::PACK_EXPAND_WIDGET);
        box->pack_start(*row, Gtk::PACK_SHRINK);
    }
    return box;
}

Gtk::Widget* tableBlock(cmark_node* n, const Context& ctx) {
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    setRole(*grid, ATK_ROLE_TABLE);
    const uint8_t* align = cmark_gfm_extensions_get_table_alignments(n);
    const int columns = cmark_gfm_extensions_get_table_columns(n);
    int r = 0;
    for (cmark_node* row = cmark_node_first_child(n); row; row = cmark_node_next(row), ++r) {
        const bool head = cmark_gfm_extensions_get_table_row_is_header(row);
        int c = 0;
        for (cmark_node* cell = cmark_node_first_child(row); cell && c < columns; cell = cmark_node_next(cell), ++c) {
            std::string markup;
            inlineMarkup(cell, markup);
            if (head) markup = "<b>" + markup + "</b>";
            // Cells do not wrap: a wide table scrolls sideways.
            auto* label = textLabel(markup, ctx.bodyStyle, ctx, false);
            const char a = align ? static_cast<char>(align[c]) : 0;
            label->set_xalign(a == 'c' ? 0.5f : a == 'r' ? 1.0f : 0.0f);
            label->set_margin_top(6);
            label->set_margin_bottom(6);
            label->set_margin_start(10);
            label->set_margin_end(10);
            auto* box = Gtk::make_managed<Gtk::Box>();
            box->set_name(head ? "markdown-table-head" : "markdown-table-cell");
            box->set_hexpand(true);
            box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
            auto style = box->get_style_context();
            style->add_class("markdown-table-cell");
            if (c == 0) style->add_class("first-column");
            if (r == 0) style->add_class("first-row");
            grid->attach(*box, c, r);
        }
    }
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    frame->set_shadow_type(Gtk::SHADOW_NONE);
    frame->get_style_context()->add_class("markdown-table");
    frame->add(*grid);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller->set_propagate_natural_height(true);
    scroller->add(*frame);
    return scroller;
}

Gtk::Widget* buildBlock(cmark_node* n, const Context& ctx, int listDepth) {
    std::string kind, markup;
    Gtk::Widget* w = nullptr;
    if (labelBlock(n, kind, markup)) {
        const bool heading = cmark_node_get_type(n) == CMARK_NODE_HEADING;
        w = textLabel(markup, heading ? headingStyle(cmark_node_get_heading_level(n)) : ctx.bodyStyle, ctx);
        if (heading) setRole(*w, ATK_ROLE_HEADING);
    } else {
        kind = kindOf(n);
        switch (cmark_node_get_type(n)) {
        case CMARK_NODE_CODE_BLOCK: w = codeBlock(n, ctx); break;
        case CMARK_NODE_THEMATIC_BREAK: w = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL); break;
        case CMARK_NODE_BLOCK_QUOTE:
            w = blockColumn(n, ctx, listDepth, 8);
            for (Gtk::Widget* child : static_cast<Gtk::Box*>(w)->get_children()) child->set_margin_start(12);
            break;
        case CMARK_NODE_LIST: w = listBlock(n, ctx, listDepth); break;
        default:
            if (isExtension(n, "table")) w = tableBlock(n, ctx);
            else w = blockColumn(n, ctx, listDepth, 8);
        }
    }
    w->set_name(kind);
    w->get_style_context()->add_class(kind);
    return w;
}

bool endsWithLineBreak(const std::string& text) {
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

// Calls f(1-based line number, byte offset of the line, its text without the
// line end) until it answers false; \n, \r\n and \r end a line.
template <class F>
void forEachLine(const std::string& text, F f) {
    std::size_t i = 0;
    for (int line = 1; i < text.size(); ++line) {
        std::size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos) end = text.size();
        if (!f(line, i, text.substr(i, end - i))) return;
        i = end;
        if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (i < text.size()) ++i;
    }
}

std::size_t lineOffset(const std::string& text, int line) {
    std::size_t offset = text.size();
    forEachLine(text, [&](int l, std::size_t start, const std::string&) {
        if (l == line) offset = start;
        return l < line;
    });
    return offset;
}

int lineCount(const std::string& text) {
    int lines = 0;
    forEachLine(text, [&](int l, std::size_t, const std::string&) {
        lines = l;
        return true;
    });
    return lines;
}

}  // namespace

MarkdownView::MarkdownView() : MarkdownView(Options{}) {}

MarkdownView::MarkdownView(Options options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), options_(std::move(options)) {
    ensureMarkdownStyles();
    set_name("markdown-view");
}

MarkdownView::~MarkdownView() = default;

Gtk::Widget* MarkdownView::blockWidget(std::size_t index) const {
    return index < blocks_.size() ? blocks_[index].widget : nullptr;
}

void MarkdownView::setMarkdown(const std::string& text) {
    for (Block& b : blocks_) remove(*b.widget);
    blocks_.clear();
    finished_ = 0;
    tailStart_ = 0;
    references_.clear();
    referenceLines_ = 0;
    source_ = text;
    renderTail();
}

void MarkdownView::append(const std::string& text) {
    if (text.empty()) return;
    source_ += text;
    renderTail();
}

void MarkdownView::dropUnfinished(std::size_t keep) {
    while (blocks_.size() > keep) {
        remove(*blocks_.back().widget);
        blocks_.pop_back();
    }
}

bool MarkdownView::openLink(const std::string& uri) {
    if (options_.onLink) {
        options_.onLink(uri);
        return true;
    }
    ProviderContainer* container = ProviderScope::of(*this);
    const LinkOpener opener = container ? read(*container, linkOpenerProvider) : defaultLinkOpener();
    opener.open(uri);
    // Handled either way: GTK's own handler would open any scheme.
    return true;
}

void MarkdownView::renderTail() {
    const std::string tail = source_.substr(tailStart_);
    // Link reference definitions of finished text stay known to the rest.
    const std::string prefix = references_.empty() ? std::string() : references_ + "\n";
    const int prefixLines = references_.empty() ? 0 : referenceLines_ + 1;
    Parsed parsed(prefix + tail);
    std::vector<cmark_node*> top;
    for (cmark_node* n = cmark_node_first_child(parsed.document()); n; n = cmark_node_next(n))
        if (cmark_node_get_start_line(n) > prefixLines) top.push_back(n);
    auto lineInTail = [&](cmark_node* n, bool end) {
        return (end ? cmark_node_get_end_line(n) : cmark_node_get_start_line(n)) - prefixLines;
    };

    Context ctx{options_.selectable, options_.bodyStyle, [this](const std::string& uri) { return openLink(uri); }};
    std::size_t from = 0;
    // The block being written usually stays what it was: update its label in
    // place, so a selection or the focus in it survives the next piece.
    if (blocks_.size() > finished_ && !top.empty()) {
        std::string kind, markup;
        Block& first = blocks_[finished_];
        auto* label = dynamic_cast<Gtk::Label*>(first.widget);
        if (label && labelBlock(top.front(), kind, markup) && kind == first.kind) {
            if (label->get_label() != markup) label->set_markup(markup);
            from = 1;
        }
    }
    dropUnfinished(finished_ + from);
    for (std::size_t i = from; i < top.size(); ++i) {
        Gtk::Widget* w = buildBlock(top[i], ctx, 0);
        pack_start(*w, Gtk::PACK_SHRINK);
        w->show_all();
        blocks_.push_back(Block{w, kindOf(top[i])});
    }
    // A block is finished once a later block begins on a complete line: the
    // start of a line still being written may yet continue the block before
    // ("|" becomes a table row, "1" a list item).
    const int partialLine = endsWithLineBreak(tail) ? 0 : lineCount(tail);
    std::size_t next = top.size();
    while (next > 0 && partialLine && lineInTail(top[next - 1], false) >= partialLine) --next;
    if (next < 2) return;
    const int cutLine = lineInTail(top[next - 1], false);
    // Lines of the finished part outside every block are the definitions.
    std::vector<std::pair<int, int>> covered;
    for (std::size_t i = 0; i + 1 < next; ++i) covered.emplace_back(lineInTail(top[i], false), lineInTail(top[i], true));
    forEachLine(tail, [&](int line, std::size_t, const std::string& text) {
        if (line >= cutLine) return false;
        const bool inBlock = std::any_of(covered.begin(), covered.end(),
                                         [line](const auto& r) { return line >= r.first && line <= r.second; });
        if (!inBlock && text.find_first_not_of(" \t") != std::string::npos) {
            references_ += text + "\n";
            ++referenceLines_;
        }
        return true;
    });
    tailStart_ += lineOffset(tail, cutLine);
    finished_ += next - 1;
}

}  // namespace platform

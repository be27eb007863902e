#pragma once
// A rich-text block that shows a delta document (a JSON list of insert
// operations with attributes), read only. Another member wrote it, so it
// goes through an allow-list: bold, italic, underline, strike, headers 1 to
// 3, bullet and numbered lists and links; a link opens only for http, https
// and mailto; embedded images and videos are not fetched (their place is
// left empty); everything else shows as plain text.
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvane {

struct DeltaRendering {
    // The addresses of the links kept, in order.
    std::vector<std::string> links;
    // Where an embed stood; nothing was fetched for it.
    std::vector<Glib::RefPtr<Gtk::TextChildAnchor>> embeds;
    // False when the text was not a delta document (the buffer is left empty).
    bool valid = true;
};

// Whether a link of a document may open: http, https and mailto only.
bool isAllowedDeltaLink(const std::string& address);
// Fills `buffer` (emptied first) with the document. The tags it uses are
// created on the buffer's tag table when missing ("bold", "italic",
// "underline", "strike", "h1".."h3", "list", "link", "paragraph").
DeltaRendering renderDelta(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const std::string& deltaJson);

class QuillEditorBasic : public Gtk::TextView {
public:
    using LinkOpener = std::function<void(const std::string& address)>;
    // `openLink` opens an allowed link (the desktop's handler when none).
    explicit QuillEditorBasic(const std::string& deltaJson, LinkOpener openLink = {});

    const DeltaRendering& rendering() const { return rendering_; }
    std::string plainText() const;
    // The link under the buffer offset, if it is one that may open.
    std::string linkAt(int offset) const;
    // Opens the link at `offset`; false when there is none there.
    bool openLinkAt(int offset);

protected:
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    DeltaRendering rendering_;
    LinkOpener openLink_;
};

}  // namespace quorvane

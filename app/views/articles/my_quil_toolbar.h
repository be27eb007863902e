#pragma once
// The article editors' formatting toolbar over the body's rich text, the
// full width and 48 high: undo, redo, font, size, bold, italic, underline |
// numbered and bullet lists | block quote | link. Nothing else is offered.
#include "platform/ui/rich_text/rich_text_toolbar.h"

namespace quorvane {

class MyQuilToolbar : public platform::RichTextToolbar {
public:
    static constexpr const char* kName = "my-quil-toolbar";
    explicit MyQuilToolbar(platform::RichTextEditor& editor);
};

}  // namespace quorvane

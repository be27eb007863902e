#include "app/views/articles/my_quil_toolbar.h"

namespace quorvane {

MyQuilToolbar::MyQuilToolbar(platform::RichTextEditor& editor)
    : platform::RichTextToolbar(editor, {{"undo", "redo", "font", "size", "bold", "italic", "underline"},
                                         {"numbered", "bullet"},
                                         {"quote"},
                                         {"link"}}) {
    set_name(kName);
    set_hexpand(true);
}

}  // namespace quorvane

#pragma once
// Runs input formatters on a GTK entry while the member types: each
// insertion is proposed to the formatters, and the entry shows what they
// return, caret included. Deletions are proposed too.
#include "app/utils/text_input_formatter.h"

namespace Gtk {
class Entry;
}

namespace quorvane {

// The formatters stay attached for the life of the entry.
void attachInputFormatters(Gtk::Entry& entry, TextInputFormatters formatters);

}  // namespace quorvane

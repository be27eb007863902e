#pragma once
// The frame around one item of a lazy list or grid: focusable, drawn by the
// theme as a row, and an accessible list item that tells its position and
// how many there are ("posinset", "setsize").
typedef struct _GtkWidget GtkWidget;

namespace platform {

// A new row frame (floating) holding nothing yet.
GtkWidget* newListItemRow();
bool isListItemRow(GtkWidget* w);
// 1-based position among `count` items.
void setListItemPosition(GtkWidget* row, int position, int count);
int listItemPosition(GtkWidget* row);
int listItemCount(GtkWidget* row);

}  // namespace platform

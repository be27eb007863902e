#pragma once
// The frame around one item of a lazy list or grid: focusable, drawn by the
// theme as a row, and an accessible list item that tells its position and
// how many there are ("posinset", "setsize").
typedef struct _GtkWidget GtkWidget;

namespace platform {

enum class ListItemWindow { own, parents };
// A new row frame (floating) holding nothing yet. With a window of its own
// by default, for a list that moves its rows; `parents` for a container
// that scrolls by moving one window holding them all, where a window per
// row would make every move walk every row's.
GtkWidget* newListItemRow(ListItemWindow window = ListItemWindow::own);
bool isListItemRow(GtkWidget* w);
// 1-based position among `count` items.
void setListItemPosition(GtkWidget* row, int position, int count);
int listItemPosition(GtkWidget* row);
int listItemCount(GtkWidget* row);

}  // namespace platform

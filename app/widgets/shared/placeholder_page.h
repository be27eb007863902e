#pragma once
// A plain page standing in for a page that a later part of the application
// brings: it names the page and the arguments it was opened with.
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quorvane {

using PageArguments = std::vector<std::pair<std::string, std::string>>;

// The placeholder's Back button.
inline constexpr const char* kPlaceholderBackName = "placeholder-back";

// A managed widget: the page's name as its heading, then one line per
// argument. Outside the rail (no navigation shell or main page around it)
// it has the page bar with Back: one page back, or home from a first page.
Gtk::Widget* placeholderPage(const std::string& pageName, const PageArguments& arguments = {});

// "true" or "false".
std::string boolText(bool value);

}  // namespace quorvane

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

// A managed widget: the page's name as its heading, then one line per argument.
Gtk::Widget* placeholderPage(const std::string& pageName, const PageArguments& arguments = {});

// "true" or "false".
std::string boolText(bool value);

}  // namespace quorvane

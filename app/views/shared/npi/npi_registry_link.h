#pragma once
// "Don't know the NPI? Search the registry": opens the public NPI registry
// search page in the browser; the outcome is ignored.
#include <gtkmm/button.h>

#include <string>

namespace quorvane {

class NpiRegistryLink : public Gtk::Button {
public:
    explicit NpiRegistryLink(std::string label = "Don't know the NPI? Search the registry");
    static const std::string& registryUri();
    // Opens the registry search page through the launcher of `from`'s scope.
    static void open(Gtk::Widget& from);

private:
    void on_clicked() override;
};

}  // namespace quorvane

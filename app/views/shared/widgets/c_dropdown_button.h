#pragma once
// The classic drop-down: the chosen item's text centred beside an arrow; a
// press (click, Enter or Space) opens a list of the items, and choosing one
// reports it. A chosen item labelled exactly "Completed" turns the closed
// control into a filled pill (a finished case status).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Popover;
}

namespace quorvane {

class MIcon;

// The item-agnostic part: texts and the chosen position.
class CDropdownCore : public Gtk::Button {
public:
    static constexpr const char* kCompletedLabel = "Completed";
    CDropdownCore(std::vector<std::string> labels, std::optional<std::size_t> chosen,
                  std::function<void(std::size_t)> onChosen, std::string key);
    ~CDropdownCore() override;

    void setChosen(std::optional<std::size_t> chosen);
    std::optional<std::size_t> chosen() const { return chosen_; }
    bool highlighted() const;
    std::string shownText() const { return text_.get_text(); }
    // The open list, while it is shown.
    Gtk::Popover* menu() const { return menu_; }
    // Chooses the entry at `index` as a press in the list would.
    void choose(std::size_t index);

private:
    void on_clicked() override;
    void refresh();

    std::vector<std::string> labels_;
    std::optional<std::size_t> chosen_;
    std::function<void(std::size_t)> onChosen_;
    std::string key_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Label text_;
    MIcon* arrow_ = nullptr;
    Gtk::Popover* menu_ = nullptr;
};

template <class T>
class CDropdownButton : public CDropdownCore {
public:
    struct Params {
        std::vector<T> items;
        std::optional<T> value{};
        std::function<void(const T&)> onChanged{};
        std::function<std::string(const T&)> labelOf{};
        std::string key{};
    };
    explicit CDropdownButton(Params p)
        : CDropdownCore(labelsOf(p), indexOf(p.items, p.value),
                        [this](std::size_t i) {
                            if (params_.onChanged) params_.onChanged(params_.items[i]);
                        },
                        p.key),
          params_(std::move(p)) {}

    // Shows `value` as chosen.
    void setValue(std::optional<T> value) {
        params_.value = std::move(value);
        setChosen(indexOf(params_.items, params_.value));
    }

private:
    static std::vector<std::string> labelsOf(const Params& p) {
        std::vector<std::string> out;
        for (const T& item : p.items) out.push_back(p.labelOf(item));
        return out;
    }
    static std::optional<std::size_t> indexOf(const std::vector<T>& items, const std::optional<T>& value) {
        if (!value) return std::nullopt;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == *value) return i;
        return std::nullopt;
    }
    Params params_;
};

}  // namespace quorvane

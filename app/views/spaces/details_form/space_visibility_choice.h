#pragma once
// The two questions of a space's reach, Discover listing and how people
// join, as choice cards, with the sentence of what the answers mean.
#include <gtkmm/box.h>
#include <gtkmm/radiobutton.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Label;
}

namespace quorvane {

class SpaceChoiceCard : public Gtk::RadioButton {
public:
    struct Params {
        std::string icon{};
        std::string title{};
        std::string subtitle{};
        std::optional<std::string> note{};
        bool selected = false;
        bool enabled = true;
        std::function<void()> onTap{};
    };
    SpaceChoiceCard(Gtk::RadioButton::Group& group, Params params);
    const Params& params() const { return params_; }
    std::string accessibleLabel() const;
    bool selected() const { return params_.selected; }

protected:
    void on_clicked() override;

private:
    Params params_;
    bool settingUp_ = true;
};

class SpaceVisibilityChoice : public Gtk::Box {
public:
    using OnChanged = std::function<void(bool isPrivate, std::string visibility)>;
    SpaceVisibilityChoice(bool isPrivate, std::string visibility, OnChanged onChanged, bool enabled = true);

    // Shows new values (the owner stores them and passes them back).
    void update(bool isPrivate, std::string visibility, bool enabled);
    const std::vector<SpaceChoiceCard*>& cards() const { return cards_; }
    SpaceChoiceCard* card(const std::string& title) const;
    Gtk::Label* outcomeLabel() const { return outcome_; }
    Gtk::Label* exampleLabel() const { return example_; }

private:
    void rebuild();
    bool isPrivate_;
    std::string visibility_;
    OnChanged onChanged_;
    bool enabled_;
    Gtk::Box* cardsBox_ = nullptr;
    std::vector<SpaceChoiceCard*> cards_;
    Gtk::Label* outcome_ = nullptr;
    Gtk::Label* example_ = nullptr;
};

}  // namespace quorvane

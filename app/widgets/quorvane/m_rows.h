#pragma once
// List rows, section headings and grouped lists.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/utils/edge_insets.h"
#include "app/widgets/quorvane/m_badge.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_tappable.h"

namespace quorvane {

class MListRow : public MTappable {
public:
    struct Params {
        std::string title{};
        std::optional<std::string> subtitle{};
        Gtk::Widget* leading = nullptr;   // managed by the row
        Gtk::Widget* trailing = nullptr;  // managed by the row
        std::function<void()> onTap{};
        bool showChevron = false;
        bool dense = false;
    };
    explicit MListRow(Params params);
    bool showsChevron() const { return chevron_; }

private:
    bool chevron_ = false;
};

class MSectionHeader : public Gtk::Box {
public:
    MSectionHeader(const std::string& title, std::optional<MButton::Params> action = std::nullopt,
                   EdgeInsets padding = EdgeInsets::only(16, 24, 16, 8));
};

class MGroupedRow : public MTappable {
public:
    struct Params {
        std::string icon{};
        std::string label{};
        std::optional<std::string> subtitle{};
        std::optional<std::string> value{};
        std::optional<int> pendingCount{};
        Gtk::Widget* trailing = nullptr;  // managed; replaces value, count and chevron
        std::function<void()> onTap{};
        MIconTileTone tone = MIconTileTone::accent;
        bool showChevron = false;
    };
    explicit MGroupedRow(Params params);
    // "label, subtitle, value, <n> waiting", the parts that are given.
    static std::string semanticLabelOf(const Params& params);
    bool showsChevron() const { return chevron_; }
    bool showsCount() const { return count_; }
    bool showsValue() const { return value_; }

private:
    bool chevron_ = false, count_ = false, value_ = false;
};

class MGroupedSection : public Gtk::Box {
public:
    MGroupedSection(std::optional<std::string> title, std::vector<Gtk::Widget*> children,
                    std::optional<std::string> footer = std::nullopt);
};

}  // namespace quorvane

#pragma once
// Small labels: the pill badge, the count badge, the icon tile and the
// "SAMPLE" tag.
#include <gtkmm/box.h>

#include <optional>
#include <string>

namespace quorvane {

enum class MBadgeTone { neutral, primary, success, warning, error, ai };
enum class MIconTileTone { accent, neutral, destructive };

class MBadge : public Gtk::Box {
public:
    struct Params {
        std::string label{};
        MBadgeTone tone = MBadgeTone::neutral;
        std::optional<std::string> icon{};
        std::optional<std::string> semanticLabel{};
    };
    explicit MBadge(Params params);
    // n below 100 in decimal, "99+" from 100 up, announced as "<n> unread".
    static MBadge* count(unsigned n);
    static Params countParams(unsigned n);
    const Params& params() const { return params_; }

private:
    Params params_;
};

class MIconTile : public Gtk::Box {
public:
    MIconTile(const std::string& icon, MIconTileTone tone, int size = 32);
};

class SampleBadge : public Gtk::Box {
public:
    SampleBadge();
};

}  // namespace quorvane

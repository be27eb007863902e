#pragma once
// The member avatar (photo or initials in a circle, with an optional
// verified mark) and the assistant's avatar.
#include <gdkmm/pixbuf.h>
#include <gtkmm/widget.h>

#include <optional>
#include <string>

namespace quorvane {

class MAvatar : public Gtk::Widget {
public:
    struct Params {
        std::string name{};
        // A member's initials (userAvatarInitials); from `name` when absent.
        std::optional<std::string> initials{};
        double size = 40;
        bool verified = false;
        bool excludeSemantics = false;
    };
    explicit MAvatar(Params params);

    // Initials of a name: first and last word, titles ending in "." skipped.
    static std::string initialsFor(const std::string& name);
    // Diameter of the verified mark for an avatar of `size`.
    static double verifiedMarkDiameter(double size);

    // The photo has arrived; until then (and when it fails) the initials show.
    void setImage(Glib::RefPtr<Gdk::Pixbuf> image);
    void imageFailed();
    bool showsImage() const { return static_cast<bool>(image_); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    Params params_;
    std::string initials_;
    Glib::RefPtr<Gdk::Pixbuf> image_;
};

class MVeskaAvatar : public Gtk::Widget {
public:
    MVeskaAvatar();

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
};

}  // namespace quorvane

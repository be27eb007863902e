#pragma once
// A development page that shows the comments section of a seeded case
// before the case page hosts it: the section with its inline composer, and
// a "Report" button that opens the report sheet for the case.
#include <gtkmm/scrolledwindow.h>

namespace quorvane {

class CommentsView;
class InlineCommentComposer;

class CommentsDevPage : public Gtk::ScrolledWindow {
public:
    // The local backend's case with 350 comments ("case-5").
    static constexpr const char* kCaseId = "363ef359-d616-8826-a4a4-57f074429838";

    CommentsDevPage();
    CommentsView* section() const { return section_; }
    InlineCommentComposer* composer() const { return composer_; }

private:
    CommentsView* section_ = nullptr;
    InlineCommentComposer* composer_ = nullptr;
};

}  // namespace quorvane

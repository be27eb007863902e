#pragma once
// The page of one article: its title, author and date, its photos (the
// first one large, then a strip of all of them), its body (rich text, or
// Markdown for an article without rich text), an outside link and the
// comments. The author edits or deletes it from the top bar; everybody
// shares it and opens its photos in the gallery.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <cstddef>
#include <optional>
#include <string>

#include "app/models/postable/article_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/date_time.h"

namespace platform {
class Carousel;
class ProviderContainer;
}  // namespace platform

namespace quorvane {

inline constexpr const char* kArticleDeleteFailedText = "Couldn't delete this article. Please try again.";
inline constexpr const char* kArticleNoContentText = "No Content Found";

// "Article image 2 of 3" for index 1 of 3.
std::string articleImageLabel(std::size_t index, std::size_t count);
// The edit time in local time, "Fri Dec 18, 2026" in English.
std::string articleDateText(const platform::DateTime& editedAt, const std::string& locale = {});
// The article's public web link.
std::string articleWebLink(const std::string& articleId);
// Whether the body is rich text (a delta document that is not empty).
bool isRichArticle(const ArticleModel& article);
// The first image's side: the window's width up to 160.
int articleFirstImageSide(int windowWidth);
// The outside link a member may open: http, https and mailto only.
std::optional<std::string> openableShareLink(const ArticleModel& article);

// One photo at its medium tier, `size` pixels square, with its label.
class ArticleImage : public Gtk::Box {
public:
    ArticleImage(const PhotoModel& photo, int size, const std::string& label);
    void setSide(int size);
    const std::string& label() const { return label_; }

private:
    std::string label_;
};

// The share icon button of an article ("Share"): the article's public web
// link to the share sheet, anchored at the button.
class ArticleShareButton : public Gtk::Button {
public:
    explicit ArticleShareButton(std::string articleId);
    ~ArticleShareButton() override;
    // The press, as a click runs it; completes once the link is handed over.
    platform::Future<void> share();

private:
    std::string articleId_;
    platform::WidgetLifetime lifetime_;
};

class ArticleView : public Gtk::Box {
public:
    enum class Shown { loading, error, article };
    ArticleView(platform::ProviderContainer& container, std::string articleId);
    ~ArticleView() override;

    Shown shown() const { return shown_; }
    const std::optional<ArticleModel>& article() const { return article_; }
    bool ownerView() const { return owner_; }
    // The top bar's action by key: "edit", "delete", "share", "photos"; null
    // when the bar does not have it.
    Gtk::Button* action(const std::string& key) const;
    ArticleImage* firstImage() const { return firstImage_; }
    platform::Carousel* strip() const { return strip_; }
    // The body's widget: the rich text, the Markdown view or the empty text.
    Gtk::Widget* body() const { return body_; }
    Gtk::Button* learnMore() const { return learnMore_; }
    Gtk::Widget* comments() const { return comments_; }

    // The actions as the top bar runs them.
    void editArticle();
    platform::Future<void> confirmAndDelete();
    void openGallery();
    void openImage(std::size_t index);

protected:
    void on_map() override;

private:
    void watch();
    void forgetParts();
    void showLoading();
    void showError(std::exception_ptr error);
    void showArticle(const ArticleModel& article);
    Gtk::Widget* buildBar(const ArticleModel& article);
    Gtk::Widget* buildBody(const ArticleModel& article);
    void setContent(Gtk::Widget* content);
    void followWindowWidth();
    void leave();

    platform::ProviderContainer& container_;
    std::string articleId_;
    Shown shown_ = Shown::loading;
    std::optional<ArticleModel> article_;
    std::optional<std::string> uid_;
    bool owner_ = false;
    bool deleting_ = false;
    bool watching_ = false;
    Gtk::Widget* content_ = nullptr;
    Gtk::Box* bar_ = nullptr;
    ArticleImage* firstImage_ = nullptr;
    platform::Carousel* strip_ = nullptr;
    Gtk::Widget* body_ = nullptr;
    Gtk::Button* learnMore_ = nullptr;
    Gtk::Widget* comments_ = nullptr;
    sigc::connection windowResized_;
    platform::WidgetLifetime lifetime_;
};

// The page of the route "/article/<id>".
class ArticlePage : public Gtk::Box {
public:
    ArticlePage(platform::ProviderContainer& container, std::string articleId);
    ArticleView& view() { return *view_; }

private:
    ArticleView* view_ = nullptr;
};

}  // namespace quorvane

#include "app/views/shared/tiles/postable_tile.h"

#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include "app/config/router/records/articles.h"
#include "app/config/router/records/cases.h"
#include "app/models/cases/case_model.h"
#include "app/models/postable/article_model.h"
#include "app/views/shared/images/progressive_feed_photo.h"
#include "app/views/shared/user/owner_card.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/route.h"

namespace quorvane {

std::string PostableTile::titleOf(const Postable& post) {
    std::string title;
    if (auto* c = dynamic_cast<const CaseModel*>(&post)) title = c->title();
    if (auto* a = dynamic_cast<const ArticleModel*>(&post)) title = a->title();
    return title.empty() ? std::string("Untitled") : title;
}

std::string PostableTile::locationOf(const Postable& post) {
    if (post.postKind() == PostKind::articles) {
        ArticlePageRoute r;
        r.articleId = post.id();
        return r.location();
    }
    CaseDetailPageRoute r;
    r.caseId = post.id();
    return r.location();
}

namespace {

// The text with every case-insensitive match of `highlight` in bold, as markup.
std::string tileMarkup(const std::string& text, const std::string& highlight) {
    if (highlight.empty()) return Glib::Markup::escape_text(text);
    auto lowered = [](const std::string& t) {
        std::string out = t;
        for (char& c : out) c = static_cast<char>(g_ascii_tolower(c));
        return out;
    };
    const std::string hay = lowered(text);
    const std::string needle = lowered(highlight);
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit = hay.find(needle); hit != std::string::npos; hit = hay.find(needle, at)) {
        out += Glib::Markup::escape_text(text.substr(at, hit - at));
        out += "<b>" + Glib::Markup::escape_text(text.substr(hit, needle.size())) + "</b>";
        at = hit + needle.size();
    }
    return out + Glib::Markup::escape_text(text.substr(at));
}

}  // namespace

PostableTile::PostableTile(PostablePtr post, std::string currentUserId)
    : PostableTile(std::move(post), std::move(currentUserId), Options{}) {}

PostableTile::PostableTile(PostablePtr post, std::string currentUserId, Options options)
    : post_(std::move(post)), currentUserId_(std::move(currentUserId)), options_(std::move(options)) {
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("postable-tile");
    set_name("postable-tile-" + post_->id());
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_border_width(8);
    PostableAuthorHeader::Params header;
    header.ownerId = post_->ownerId();
    header.kind = post_->postKind();
    header.createdAt = post_->createdAt();
    column->pack_start(*Gtk::make_managed<PostableAuthorHeader>(header), Gtk::PACK_SHRINK);
    if (auto cover = post_->postImage()) {
        ProgressiveFeedPhoto::Params photo;
        photo.photo = *cover;
        photo.excludeFromSemantics = true;
        auto* image = Gtk::make_managed<ProgressiveFeedPhoto>(photo);
        image->set_size_request(-1, 180);
        column->pack_start(*image, Gtk::PACK_SHRINK);
    }
    const std::string title = titleOf(*post_);
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->set_name("postable-tile-title");
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(40);
    label->get_style_context()->add_class("postable-tile-title");
    if (!options_.highlightText.empty()) label->set_markup(tileMarkup(title, options_.highlightText));
    column->pack_start(*label, Gtk::PACK_SHRINK);
    if (auto description = post_->postDescription(); description && !description->empty() && options_.showDescription) {
        auto* text = Gtk::make_managed<Gtk::Label>();
        text->set_name("postable-tile-description");
        text->set_xalign(0);
        text->set_line_wrap(true);
        text->set_lines(2);
        text->set_ellipsize(Pango::ELLIPSIZE_END);
        text->set_max_width_chars(40);
        text->set_markup(tileMarkup(*description, options_.highlightText));
        text->get_style_context()->add_class("dim-label");
        column->pack_start(*text, Gtk::PACK_SHRINK);
    }
    if (!options_.hideActionRow) {
        const std::size_t likes = post_->favoriteUserIds().size();
        std::string counts = std::to_string(likes) + (likes == 1 ? " like" : " likes");
        if (auto comments = options_.commentCount ? options_.commentCount : post_->commentCount())
            counts += " · " + std::to_string(*comments) + (*comments == 1 ? " comment" : " comments");
        auto* meta = Gtk::make_managed<Gtk::Label>(counts);
        meta->set_name("postable-tile-counts");
        meta->set_xalign(0);
        meta->get_style_context()->add_class("dim-label");
        column->pack_start(*meta, Gtk::PACK_SHRINK);
    }
    add(*column);
    a11y::setName(*this, title);
    show_all();
}

void PostableTile::on_clicked() {
    if (options_.onTap) {
        if (*options_.onTap) (*options_.onTap)();
        return;
    }
    if (platform::Router* r = platform::routerOf(*this)) r->push(locationOf(*post_)).ignore();
}

}  // namespace quorvane

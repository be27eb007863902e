#pragma once
// Articles: an article, its editor and a new article.
#include <any>
#include <optional>
#include <string>

#include "app/config/router/records/route_record.h"

namespace quorvane {

struct ArticlePageRoute : platform::TypedRoute {
    static constexpr const char* kName = "article";
    std::string articleId;
    QV_ROUTE_COMMON(ArticlePageRoute);
};

struct EditArticlePageRoute : platform::TypedRoute {
    static constexpr const char* kName = "edit-article";
    std::string articleId;
    std::any article;
    QV_ROUTE_COMMON(EditArticlePageRoute);
    std::any extra() const override { return article; }
    // Leaving asks the page's unsaved-changes guard.
    platform::Future<bool> onExit(RouteContext& ctx, const RouterState& state) const;
    static constexpr bool exitGuardAsksUser = true;
};

struct CreateArticlePageRoute : platform::TypedRoute {
    static constexpr const char* kName = "create-article";
    std::optional<std::string> spaceId;
    QV_ROUTE_COMMON(CreateArticlePageRoute);
    platform::Future<bool> onExit(RouteContext& ctx, const RouterState& state) const;
    static constexpr bool exitGuardAsksUser = true;
};

}  // namespace quorvane

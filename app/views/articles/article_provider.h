#pragma once
// One article by id: the loaded one when the post controller holds it,
// otherwise read from the backend with its photos and likes. The article
// page and the editor's route watch it; an update invalidates it.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/postable/article_model.h"
#include "platform/state/providers.h"

namespace quorvane {

struct PostableState;

// The articles among the post controller's loaded posts, in their order;
// none while it has no state or its state is loading. articlesProvider
// yields this, and articleProvider takes an article from it.
std::optional<std::vector<PostablePtr>> loadedArticles(const platform::AsyncValue<PostableState>& controller);
// articlesProvider's value over the post controller.
platform::AsyncValue<std::vector<PostablePtr>> articlesOf(const platform::AsyncValue<PostableState>& controller);

class ArticleNotFoundException : public std::runtime_error {
public:
    explicit ArticleNotFoundException(const std::string& id);
};

extern const platform::FutureProviderFamily<ArticleModel, std::string> articleProvider;

}  // namespace quorvane

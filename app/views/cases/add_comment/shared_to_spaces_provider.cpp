#include "app/views/cases/add_comment/shared_to_spaces_provider.h"

#include "app/repositories/postable/postable_repository.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "platform/state/providers.h"

namespace quorvane {

const SharedToSpacesFamily sharedToSpacesProvider(
    "sharedToSpacesProvider", [](platform::Ref ref, std::string postId) -> platform::Future<std::vector<PostableSpace>> {
        auto posts = ref.read(postableRepositoryProvider);
        return posts->getSharedToSpaces(std::move(postId));
    });

}  // namespace quorvane

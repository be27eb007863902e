#include "app/repositories/roadmap/roadmap_repository_provider.h"

#include "app/api/vexo_instance.h"
#include "app/repositories/roadmap/roadmap_repository_impl.h"
#include "platform/state/providers.h"

namespace quorvane {

const platform::Provider<std::shared_ptr<RoadmapRepository>> roadmapRepositoryProvider(
    "roadmapRepositoryProvider", [](platform::Ref ref) -> std::shared_ptr<RoadmapRepository> {
        return std::make_shared<RoadmapRepositoryImpl>(ref.read(vexoInstanceProvider(std::nullopt)),
                                                       buildPublicVexo(ref.read(apiConfigProvider)));
    });

}  // namespace quorvane

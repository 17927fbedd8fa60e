#pragma once

class AccessorCacheDto;

namespace quandrel {

struct AccessorCache;

/// The body of a request for node information. It carries the task, so that it stands on its own.
AccessorCacheDto ToAccessorCacheDto(const AccessorCache& cache);

}  // namespace quandrel

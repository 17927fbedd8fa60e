#pragma once

#include <filesystem>

#include "support/local_service.h"

namespace quandrel::bench {

/// Stores one small solution of the service's user `user` under `count` keys that differ by their target, as that
/// many solves of the user would, in `folder`.
void StoreSolutions(const LocalService& service, int user, const std::filesystem::path& folder, int count);

}  // namespace quandrel::bench

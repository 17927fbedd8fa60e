#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/solution_meta.h"
#include "support/local_service.h"

namespace quandrel::bench {

/// The spot of the stored solutions: a river subtree, so that any ranges solve in a moment. The ranges make the
/// header, which holds a point of the exploitability for each of their pockets.
struct StoredSpot {
  std::string IpRange = "AA,AKs";
  std::string OopRange = "KK,QQ";
  int First = 0;  ///< The first of the keys, so that several calls save different ones.
};

/// Stores one small solution of the service's user `user` under `count` keys that differ by their target, as that
/// many solves of the user would, in `folder`, and gives the files' metas.
std::vector<SolutionMeta> StoreSolutions(const LocalService& service, int user, const std::filesystem::path& folder,
                                         int count, const StoredSpot& spot = {});

}  // namespace quandrel::bench

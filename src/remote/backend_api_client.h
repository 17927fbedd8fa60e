#pragma once

#include <memory>
#include <span>
#include <stop_token>
#include <utility>
#include <vector>

#include "static/cfr_static.h"

namespace quandrel {

class QuandrelInternalApiClient;
struct AccessorCache;

namespace GetAggregatedNodeInfoApi {
struct Result;
}

/// Turns the internal API's replies into static data, for any thread. A request goes out under its work's session.
/// Its failure passes through unchanged, and a reply that is not sound in every part fails as a whole.
class BackendApiClient {
 public:
  explicit BackendApiClient(std::shared_ptr<const QuandrelInternalApiClient> client) : client_(std::move(client)) {}

  /// Has the requests whose replies need no conversion.
  const QuandrelInternalApiClient& Client() const { return *client_; }

  /// The tree as the host is shown it.
  SolverTreeDto BuildTree(const SolverWork& work, bool flop_only, std::stop_token stop = {}) const;

  /// A builder for each work, from one request under the first work's session. The builders share the first one's
  /// pockets, and street data while any of them has some alive. They may outlive this object.
  std::vector<std::shared_ptr<const CfrStaticBuilder>> GetStaticBuilders(
      std::span<const std::shared_ptr<const SolverWork>> works, std::stop_token stop = {}) const;

  std::shared_ptr<const CfrStaticBuilder> GetStaticBuilder(const std::shared_ptr<const SolverWork>& work,
                                                           std::stop_token stop = {}) const;

  /// Gets the work's builder and runs it.
  std::shared_ptr<const CfrStatic> BuildStatic(const std::shared_ptr<const SolverWork>& work,
                                               const ControlToken& control = {}) const;

  /// The view of a node of the cache's tree, with its expected values as the solver has them: still unshifted.
  /// `runouts` is in the host's suits.
  GetAggregatedNodeInfoApi::Result GetAggregatedNodeInfo(const AccessorCache& cache, const StructureMeta& node,
                                                         Runouts runouts, std::stop_token stop = {}) const;

 private:
  std::shared_ptr<const QuandrelInternalApiClient> client_;
};

}  // namespace quandrel

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "static/program/calculator_builder.h"
#include "static/street/runouts_locator.h"
#include "static/tree/structure_tree.h"
#include "static/work/pockets_decoder.h"
#include "static/work/solver_work.h"
#include "utilities/concurrency/control_token.h"

namespace quandrel {

class CfrStatic;
class StreetLocator;
class StreetLocatorLite;
struct SolverTreeDto;

/// The recipe of a solve's static data: its tree and values, and the means to get the rest.
///
/// A history entry keeps its builder long after the solution is gone, so a builder keeps no `StreetLocator` and no
/// `CfrStatic` alive, unless it comes from `CfrStatic::ToBuilder`.
struct CfrStaticBuilder {
  /// Is given the builder that holds it.
  using Factory =
      std::function<std::shared_ptr<const CfrStatic>(std::shared_ptr<const CfrStaticBuilder>, const ControlToken&)>;

  std::shared_ptr<const quandrel::PocketsDecoder> PocketsDecoder;
  std::shared_ptr<const quandrel::StructureTree> StructureTree;
  std::shared_ptr<const quandrel::StreetLocatorLite> StreetLocatorLite;
  uint64_t SizeOf = 0;                 ///< The bytes that a solve is estimated to need.
  std::optional<Pair<float>> EvsBase;  ///< At the flop.
  std::optional<Pair<float>> EvsWin;
  std::optional<Pair<float>> EvsPre;  ///< Before the flop.
  double ExploitabilityScale = 0;     ///< What a relative exploitability is a fraction of.
  quandrel::StructureEvs StructureEvs;
  Factory CfrStaticFactory;
  std::function<SolverTreeDto()> TreeDtoFactory;  ///< Gets the tree as the host is shown it.

  const quandrel::StructureTree& Tree() const { return *StructureTree; }
  const std::shared_ptr<const SolverWork>& Work() const { return StructureTree->Work(); }

  std::string ToString() const { return "CfrStatic.Builder{}"; }
};

/// All of a solve that stays the same while the solver iterates. Any number of threads may read it.
class CfrStatic : public std::enable_shared_from_this<CfrStatic> {
 public:
  using Builder = CfrStaticBuilder;

  /// Runs the builder's factory, which may take seconds and ask the internal API.
  static std::shared_ptr<const CfrStatic> Build(const std::shared_ptr<const Builder>& builder,
                                                const ControlToken& control = {}) {
    return builder->CfrStaticFactory(builder, control);
  }

  /// Raises `PreconditionException` unless `programs` fit the builder's tree.
  CfrStatic(std::shared_ptr<const Builder> builder, std::shared_ptr<const StreetLocator> streets,
            CfrCalculatorBuilder programs);

  const std::shared_ptr<const Builder>& GetBuilder() const { return builder_; }
  const StructureTree& Tree() const { return builder_->Tree(); }
  const std::shared_ptr<const SolverWork>& Work() const { return builder_->Work(); }
  const StreetLocator& Streets() const { return *streets_; }
  const CfrCalculatorBuilder& Programs() const { return programs_; }

  /// The runouts that are solved in place of these, and the change of suits that leads to them.
  RunoutsLocator::Location Locate(Runouts runouts) const;

  /// A builder like this one's whose factory gives this very object.
  std::shared_ptr<const Builder> ToBuilder() const;

  std::string ToString() const { return "CfrStatic{}"; }

 private:
  std::shared_ptr<const Builder> builder_;
  std::shared_ptr<const StreetLocator> streets_;
  CfrCalculatorBuilder programs_;
};

}  // namespace quandrel

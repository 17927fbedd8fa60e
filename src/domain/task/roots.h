#pragma once

#include <optional>
#include <string>

#include "utilities/record.h"

namespace quandrel {

/// Where in a game tree a solve starts. "#" names the root of the whole tree.
struct Roots {
  std::optional<std::string> InputId;
  std::optional<std::string> OutputId;  ///< The solver works below this node; `InputId` serves when it is absent.
  std::optional<std::string> Runouts;   ///< The turn and river already dealt there.

  std::string ToString() const;

  bool operator==(const Roots&) const = default;
  BOOST_DESCRIBE_CLASS(Roots, (), (InputId, OutputId, Runouts), (), ())
};

/// The JSON form of `Roots`.
struct RootsDto {
  std::optional<std::string> InputId;
  std::optional<std::string> OutputId;
  std::optional<std::string> Runouts;

  static RootsDto FromRoots(const Roots& roots) { return {roots.InputId, roots.OutputId, roots.Runouts}; }
  Roots ToRoots() const { return {InputId, OutputId, Runouts}; }

  bool operator==(const RootsDto&) const = default;
  BOOST_DESCRIBE_CLASS(RootsDto, (), (InputId, OutputId, Runouts), (), ())
};

}  // namespace quandrel

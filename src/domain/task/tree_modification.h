#pragma once

#include <optional>
#include <string>

#include "domain/json/dto.h"
#include "utilities/enum_names.h"

namespace quandrel {

enum class ModificationOperation { Add, Delete };
BOOST_DESCRIBE_ENUM(ModificationOperation, Add, Delete)

/// One action added to, or deleted from, one node of the betting tree.
struct TreeModification {
  ModificationOperation Operation = ModificationOperation::Add;
  std::optional<std::string> Action;
  std::optional<std::string> NodeId;

  bool operator==(const TreeModification&) const = default;
  BOOST_DESCRIBE_CLASS(TreeModification, (), (Operation, Action, NodeId), (), ())
};

/// The JSON form of `TreeModification`.
struct TreeModificationDto {
  std::optional<std::string> Operation;
  std::optional<std::string> NodeId;
  std::optional<std::string> Action;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const TreeModificationDto&) const = default;
  BOOST_DESCRIBE_CLASS(TreeModificationDto, (), (Operation, NodeId, Action), (), ())
};

}  // namespace quandrel

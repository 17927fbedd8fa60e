#pragma once

#include <exception>

#include "utilities/enum_names.h"

namespace quandrel {

/// The detailed status of a history entry. It travels by name.
enum class HistoryStatus {
  Unknown,
  Preparation,
  Creating,
  Created,
  Initializing,
  Ready,
  Running,
  Finalizing,
  Saving,
  Loading,
  Finished,
  Cancelled,
  Failed,
  Enqueued,
  File,
  Abandoned,
};
BOOST_DESCRIBE_ENUM(HistoryStatus, Unknown, Preparation, Creating, Created, Initializing, Ready, Running, Finalizing,
                    Saving, Loading, Finished, Cancelled, Failed, Enqueued, File, Abandoned)

/// The coarser status that a host shows.
enum class ClientStatus { Unknown, Preparation, Initializing, Running, Paused, Finished, Enqueued, Abandoned, Failed };
BOOST_DESCRIBE_ENUM(ClientStatus, Unknown, Preparation, Initializing, Running, Paused, Finished, Enqueued, Abandoned,
                    Failed)

constexpr bool IsActiveStatus(HistoryStatus status) {
  return status == HistoryStatus::Preparation || status == HistoryStatus::Ready || status == HistoryStatus::Running;
}

/// `Cancelled` for a cancellation or an aggregate that holds one. Anything else is `Failed`, even a lack of memory.
HistoryStatus StatusOfException(const std::exception_ptr& exception);

}  // namespace quandrel

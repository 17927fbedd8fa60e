#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/services.h"
#include "domain/api/get_history.h"
#include "domain/task/compound_task_key.h"

namespace quandrel {

/// Makes a folder with an entry for each hand, and answers its record. None, and no folder, when there is no hand.
struct PasteHandsCommand {
  static constexpr std::string_view kName = "PasteHandsCommand";

  const quandrel::Services& Services;
  const quandrel::Session& Session;
  const std::optional<std::string>& FolderName;
  const std::optional<std::string>& Hands;

  std::optional<HistoryRecordDto> Execute() const;
};

/// Lists a folder's entries, those of earlier processes included.
struct LoadFolderCommand {
  static constexpr std::string_view kName = "LoadFolderCommand";

  const quandrel::Services& Services;
  const quandrel::Session& Session;
  Guid FolderId;

  GetHistoryApi::Result Execute() const;
};

/// Sets the key that fills the gaps in those of a folder's entries, in memory only. An unknown folder is a failure.
struct ApplyFolderSettingsCommand {
  static constexpr std::string_view kName = "ApplyFolderSettingsCommand";

  const quandrel::Services& Services;
  const quandrel::Session& Session;
  Guid FolderId;
  const CompoundTaskKey& Key;

  bool Execute() const;
};

}  // namespace quandrel

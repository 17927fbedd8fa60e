#include "api/commands/folder_commands.h"

#include <vector>

#include "domain/user/histories_with_meta.h"
#include "engine/registry/user_solution_engine.h"
#include "remote/internal_api_client.h"
#include "utilities/preconditions.h"

namespace quandrel {

std::optional<HistoryRecordDto> PasteHandsCommand::Execute() const {
  const auto engine = Services.EngineOf(Session);
  const auto parsed = Services.Client->ParseHistories({.Histories = Hands}, Session.Id);
  if (!parsed || parsed->empty()) return std::nullopt;

  // All keys come first, so that a bad one leaves no half-filled folder. A key may lack its task: the folder's
  // settings complete it before it is solved.
  std::vector<CompoundTaskKey> keys;
  for (const std::optional<CompoundTaskKeyDto>& key : *parsed) {
    keys.push_back(CompoundTaskKey::FromDto(Preconditions::NotNull(key, "key")));
  }

  const std::string source(kName);
  const Guid folder = engine->CreateFolder(FolderName, source);
  for (const CompoundTaskKey& key : keys) {
    engine->RegisterHistoryRecord(engine->AddParsedRecord(key, source, folder), source);
  }
  return Preconditions::NotNull(engine->TryGetHistoryMeta(folder), "folder").ToDto();
}

GetHistoryApi::Result LoadFolderCommand::Execute() const {
  std::vector<HistoryRecordDto> records;
  for (const HistoryMeta& entry : Services.EngineOf(Session)->LoadFolder(FolderId)) records.push_back(entry.ToDto());
  return {std::move(records)};
}

bool ApplyFolderSettingsCommand::Execute() const {
  Services.EngineOf(Session)->ApplyFolderSettings(FolderId, Key);
  return true;
}

}  // namespace quandrel

#pragma once

#include "quandrel.h"

/// Expands `X(name)` for every exported function.
// clang-format off
#define QUANDREL_EXPORTS(X)                                                                                           \
  X(Ping) X(GetConfiguration) X(SetPerformanceMode) X(ForceSessionsRefresh) X(ReportIssue)                            \
  X(BuildStructureTree) X(Calculate) X(Queue) X(CalculateHistory) X(QueueHistory) X(CalculateBatch) X(QueueBatch)     \
  X(CalculateExternal) X(EditStrategy)                                                                                \
  X(Start) X(Stop) X(UserStart) X(UserStop) X(Cancel) X(Delete)                                                       \
  X(Poll) X(GetHistory) X(LoadFolder) X(ApplyFolderSettings) X(PasteHands)                                            \
  X(GetSolverKey) X(GetSolverStatic) X(GetReport) X(GetExploitabilityHistory) X(GetStructureRanges) X(GetBuckets)     \
  X(GetAggregatedNodeInfo) X(GetAggregatedRunoutsInfo)                                                                \
  X(ParseHistory) X(ParseTournament) X(ChooseRanges) X(EvaluateOutcome)                                               \
  X(GetAllUserContents) X(UpsertUserContent) X(DeleteUserContent) X(GetAllTournaments) X(UpsertTournament)            \
  X(DeleteTournament) X(GetBlinds) X(UpsertBlind) X(DeleteBlind) X(GetAllNetworksAsync)
// clang-format on

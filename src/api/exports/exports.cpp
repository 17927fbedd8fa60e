/*
 * Forms the library's exported surface: each function takes text and plain numbers, and returns
 * the text that an Invoke helper makes of the API's answer. The helpers differ in what they hand
 * to the callable: the API alone, or also a session, an entry's id or an input read from JSON.
 * Arguments that a helper does not take are read inside the callable, so a failure to read them is
 * raised within the helper's call. Functions that need no such reading pass a member function of
 * the API directly.
 */
#include "api/exports/invocation.h"
#include "domain/task/lock_entry.h"
#include "domain/task/optional_members.h"
#include "quandrel.h"

using namespace quandrel;

namespace {

// Shared by the calls that solve or queue a key. The order matters: the key's own checks come
// first, then those of its locks, and the conversion last.
CompoundTaskKey ValidatedKey(const CompoundTaskKeyDto& key) {
  key.Validate();
  // Before the locks are read, whose failure names no lock. The board is checked with the rest of the key.
  LockEntry::ValidateRunouts(key.Locks, {});
  return CompoundTaskKey::FromDto(key);
}

}  // namespace

// The library.

char16_t* Ping() {
  return Invoke([](QuandrelApi&) { return std::string("Ok"); });
}

// Like the ping, this works without a session.
char16_t* GetConfiguration() {
  return Invoke([](QuandrelApi& api) { return api.GetConfiguration(); });
}

// The session is asked for, but the call itself makes no use of it.
char16_t* ForceSessionsRefresh(const char16_t* session) {
  return InvokeWithSession(session, [](QuandrelApi& api, const Session&) { return api.ForceSessionsRefresh(); });
}

char16_t* SetPerformanceMode(const char16_t* session, uint8_t performance) {
  // Any byte other than zero turns the mode on, so 2 means the same as 1.
  return InvokeWithSession(session,
                           [&](QuandrelApi& api, const Session&) { return api.SetPerformanceMode(performance != 0); });
}

char16_t* ReportIssue(const char16_t* session, const char16_t* first_id, const char16_t* second_id,
                      const char16_t* text) {
  return Invoke([&](QuandrelApi& api) {
    // Nothing is done with these, but they must be well-formed.
    ReadOptionalId(first_id);
    ReadOptionalId(second_id);
    ReadText(text);
    // Resolved only so that a bad session fails; the result is dropped.
    ResolveSession(api, session);
    // Neither the ids nor the text are handed over. The host gets the id that the API returns, as
    // text.
    return api.ReportIssue().ToString();
  });
}

// Solving.

char16_t* BuildStructureTree(const char16_t* task_json, uint8_t flop_only, const char16_t* session) {
  return InvokeWithInput<SolverTaskDto>(task_json, session,
                                        [&](QuandrelApi& api, const SolverTaskDto& task, const Session& user) {
                                          // As with the performance mode, any nonzero byte counts
                                          // as true.
                                          return api.BuildStructureTree(task, flop_only != 0, user);
                                        });
}

char16_t* Calculate(const char16_t* key_json, const char16_t* session) {
  return InvokeWithInput<CompoundTaskKeyDto>(key_json, session,
                                             [](QuandrelApi& api, const CompoundTaskKeyDto& key, const Session& user) {
                                               // The key is validated inside the callable, before
                                               // the API sees it.
                                               return api.Calculate(ValidatedKey(key), user);
                                             });
}

char16_t* Queue(const char16_t* key_json, const char16_t* session) {
  return InvokeWithInput<CompoundTaskKeyDto>(key_json, session,
                                             [](QuandrelApi& api, const CompoundTaskKeyDto& key, const Session& user) {
                                               return api.Queue(ValidatedKey(key), user);
                                             });
}

char16_t* CalculateHistory(const char16_t* id, int32_t code, const char16_t* session) {
  return InvokeWithId(id, session, [&](QuandrelApi& api, const Guid& entry, const Session& user) {
    // The code is passed on as it came, with no check of its range here.
    return api.CalculateHistory(entry, code, user);
  });
}

char16_t* QueueHistory(const char16_t* id, const char16_t* session) {
  return InvokeWithId(id, session, &QuandrelApi::QueueHistory);
}

// Takes the same input as the queueing variant below; the two differ only in the API method they
// name.
char16_t* CalculateBatch(const char16_t* input_json, const char16_t* session) {
  return InvokeWithInput<CalculateBatchApi::Input>(input_json, session, &QuandrelApi::CalculateBatch);
}

char16_t* QueueBatch(const char16_t* input_json, const char16_t* session) {
  return InvokeWithInput<CalculateBatchApi::Input>(input_json, session, &QuandrelApi::QueueBatch);
}

// An external task has its own input type and does not pass through the key validation above.
char16_t* CalculateExternal(const char16_t* external_json, const char16_t* session) {
  return InvokeWithInput<SolverExternalTaskDto>(external_json, session, &QuandrelApi::CalculateExternal);
}

char16_t* EditStrategy(const char16_t* input_json, const char16_t* session) {
  return InvokeWithInput<EditStrategyApi::Input>(input_json, session, &QuandrelApi::EditStrategy);
}

// Controlling solves.

char16_t* Start(const char16_t* id, const char16_t* session, const char16_t* mode) {
  // Starting and stopping are one API call that takes a mode. Here the mode is read from the
  // host's text.
  return InvokeWithId(id, session, [&](QuandrelApi& api, const Guid& entry, const Session& user) {
    return api.StartStop(entry, ReadMode(mode), user);
  });
}

char16_t* Stop(const char16_t* id, const char16_t* session) {
  // The counterpart of the start, with the mode fixed, so the host has none to give.
  return InvokeWithId(id, session, [](QuandrelApi& api, const Guid& entry, const Session& user) {
    return api.StartStop(entry, SolverMode::StoppedExact, user);
  });
}

char16_t* UserStart(const char16_t* session, const char16_t* mode, const char16_t* id) {
  return Invoke([&](QuandrelApi& api) {
    // The entry is optional here, which is why this goes through the plain helper and resolves the
    // session itself. The id is read first, then the session, then the mode, so a malformed id is
    // reported ahead of a bad session.
    const Guid entry = ReadOptionalId(id);
    const Session user = ResolveSession(api, session);
    return api.UserStartStop(user, ReadMode(mode), entry);
  });
}

char16_t* UserStop(const char16_t* session, const char16_t* id) {
  return Invoke([&](QuandrelApi& api) {
    // Read in its own statement, ahead of the session, so that failures come in the same order as
    // for the start.
    const Guid entry = ReadOptionalId(id);
    return api.UserStartStop(ResolveSession(api, session), SolverMode::StoppedExact, entry);
  });
}

char16_t* Cancel(const char16_t* id, const char16_t* session) {
  return InvokeWithId(id, session, &QuandrelApi::Cancel);
}

char16_t* Delete(const char16_t* id, const char16_t* session) {
  return InvokeWithId(id, session, &QuandrelApi::Delete);
}

// The history.

char16_t* GetHistory(const char16_t* session) { return InvokeWithSession(session, &QuandrelApi::GetHistory); }

char16_t* Poll(const char16_t* session, const char16_t* since) {
  // The session is already resolved when the date is read, so a bad session is reported first.
  return InvokeWithSession(session,
                           [&](QuandrelApi& api, const Session& user) { return api.Poll(user, ReadDate(since)); });
}

char16_t* LoadFolder(const char16_t* folder_id, const char16_t* session) {
  // Unlike the optional entry ids above, the folder's id goes through the reader for required
  // ones.
  return InvokeWithSession(
      session, [&](QuandrelApi& api, const Session& user) { return api.LoadFolder(ReadId(folder_id), user); });
}

char16_t* ApplyFolderSettings(const char16_t* folder_id, const char16_t* key_json, const char16_t* session) {
  return InvokeWithSession(session, [&](QuandrelApi& api, const Session& user) {
    // The folder's id is read before the key, so if both are malformed the id is the one reported.
    const Guid folder = ReadId(folder_id);
    const auto key = ReadJson<CompoundTaskKeyDto>(key_json);
    // A key that reads as nothing is refused by the guard before it is converted. The callable
    // returns no value of its own.
    api.ApplyFolderSettings(folder, CompoundTaskKey::FromDto(QD_GUARD(NotNull, key)), user);
  });
}

char16_t* PasteHands(const char16_t* folder_name, const char16_t* hands, const char16_t* session) {
  return InvokeWithSession(session, [&](QuandrelApi& api, const Session& user) {
    // C++ does not fix the order in which the two texts are read, so if both are malformed either
    // may be the one reported.
    return api.PasteHands(ReadText(folder_name), ReadText(hands), user);
  });
}

// Reading a solution.

char16_t* GetSolverKey(const char16_t* id, const char16_t* session) {
  return InvokeWithId(id, session, &QuandrelApi::GetSolverKey);
}

char16_t* GetSolverStatic(const char16_t* id, const char16_t* session) {
  return InvokeWithId(id, session, &QuandrelApi::GetSolverStatic);
}

char16_t* GetReport(const char16_t* id, const char16_t* session) {
  return InvokeWithId(id, session, [](QuandrelApi& api, const Guid& entry, const Session& user) {
    // The API gives statistics that may be absent; the conversion to a report is applied only to
    // those that are there.
    return ConvertIfPresent(api.GetStatistics(entry, user), &SolverStatistics::ToReport);
  });
}

char16_t* GetExploitabilityHistory(const char16_t* id, const char16_t* session) {
  return InvokeWithId(id, session, [](QuandrelApi& api, const Guid& entry, const Session& user) {
    // The same pattern as for the report, with the exploitability history's own conversion.
    return ConvertIfPresent(api.GetExploitabilityReport(entry, user), &ExploitabilityHistory::ToReportResult);
  });
}

// This and the three calls after it read a solution, each with the input type that the view
// command of the same name holds.
char16_t* GetStructureRanges(const char16_t* input_json, const char16_t* session) {
  return InvokeWithInput<GetStructureRangesApi::Input>(input_json, session, &QuandrelApi::GetStructureRanges);
}

char16_t* GetBuckets(const char16_t* input_json, const char16_t* session) {
  return InvokeWithInput<GetBucketsApi::Input>(input_json, session, &QuandrelApi::GetBuckets);
}

char16_t* GetAggregatedRunoutsInfo(const char16_t* input_json, const char16_t* session) {
  return InvokeWithInput<GetAggregatedRunoutsInfoApi::Input>(input_json, session,
                                                             &QuandrelApi::GetAggregatedRunoutsInfo);
}

char16_t* GetAggregatedNodeInfo(const char16_t* input_json, const char16_t* session) {
  return InvokeWithInput<GetAggregatedNodeInfoApi::Input>(input_json, session, &QuandrelApi::GetAggregatedNodeInfo);
}

// Hands and ranges.

char16_t* EvaluateOutcome(const char16_t* input_json, const char16_t* session) {
  // The session must resolve, although the evaluation does not use it.
  return InvokeWithSession(session, [&](QuandrelApi& api, const Session&) {
    const auto input = ReadJson<EvaluateOutcomeApi::Input>(input_json);
    // The guard turns an input that reads as nothing into a failure, so the API is handed a value.
    return api.EvaluateOutcome(QD_GUARD(NotNull, input));
  });
}

char16_t* ParseHistory(const char16_t* input_json, const char16_t* session) {
  return InvokeWithSession(session, [&](QuandrelApi& api, const Session& user) {
    const auto input = ReadJson<ParseHistoryApi::Input>(input_json);
    // Guarded like the outcome's input, but the session is passed on as well.
    return api.ParseHistory(QD_GUARD(NotNull, input), user);
  });
}

// The tournament comes as plain text and not as JSON, so it is only read as text here and parsed
// by the API.
char16_t* ParseTournament(const char16_t* text, const char16_t* session) {
  return InvokeWithSession(
      session, [&](QuandrelApi& api, const Session& user) { return api.ParseTournament(ReadText(text), user); });
}

char16_t* ChooseRanges(const char16_t* input_json, const char16_t* session) {
  return InvokeWithSession(session, [&](QuandrelApi& api, const Session& user) {
    // The input goes on just as it was read, without the guard used above, so the API method is
    // also handed an absent one.
    return api.ChooseRanges(ReadJson<ChooseRangesApi::Input>(input_json), user);
  });
}

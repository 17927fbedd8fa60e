/* Quandrel: a solver for heads-up postflop poker. docs/api.md shows requests and replies in full.
 *
 * Texts      are UTF-16 and end with a zero; a null pointer means "no text". The library keeps no pointer that it is
 *            given. A flag is false when it is 0. An id or a session is a GUID.
 * Replies    are {"statusCode":200,"content":"..."}. `content` is always a string: a plain text, or JSON to be parsed
 *            again. Where a function says "or nothing", `content` is left out when there is no answer yet.
 * Ownership  Every reply is the caller's, who releases it with free(). It is null only when memory has run out.
 * Errors     are replies too. With 400 and 403, `content` is {"errorCode","errorDescription","message"}. With 500,
 *            which includes every malformed argument, it is "error", or the reason if AllowExceptionsReporting is set.
 * Threads    Any function may be called from any thread at any time, and blocks until it has its reply. Solves go on
 *            in the library's own threads.
 * Lifetime   The first call starts the library. It has no shutdown: the process may exit at any moment.
 */
#ifndef QUANDREL_H
#define QUANDREL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#define QUANDREL_API __attribute__((visibility("default")))

/* ---- The library ---- */

/* "Ok". */
QUANDREL_API char16_t* Ping(void);

/* {madeHandStaticOrder, drawStaticOrder}: the names of the hand categories, in the order in which to list them. */
QUANDREL_API char16_t* GetConfiguration(void);

/* Lets solves use every processor, or again only their usual share. "true" if that changed anything. */
QUANDREL_API char16_t* SetPerformanceMode(const char16_t* session, uint8_t performance);

/* Has the known sessions fetched again every ten seconds for the next hour. "true". */
QUANDREL_API char16_t* ForceSessionsRefresh(const char16_t* session);

/* A new GUID. Nothing is sent or stored. The ids and the text may be null. */
QUANDREL_API char16_t* ReportIssue(const char16_t* session, const char16_t* first_id, const char16_t* second_id,
                                   const char16_t* text);

/* ---- Solving ----
 * A key is {task, targetExploitability, locks, ...}. Each solve is an entry of the session's history, and its `id` is
 * that of its `historyRecord`. "A solution" is {historyRecord, nodes, ipPockets, oopPockets, ...}; it has only its
 * history record until the solve has been prepared. */

/* A task -> {nodes, treeSize, memoryRequired}, without solving. */
QUANDREL_API char16_t* BuildStructureTree(const char16_t* task_json, uint8_t flop_only, const char16_t* session);

/* A key -> a solution. Starts to solve at once, or opens the saved solution; Poll tells when it is finished. */
QUANDREL_API char16_t* Calculate(const char16_t* key_json, const char16_t* session);

/* As Calculate, but the solve waits for its turn. */
QUANDREL_API char16_t* Queue(const char16_t* key_json, const char16_t* session);

/* As Calculate, for an entry of the history. With `code` 5 a paused session stays paused. */
QUANDREL_API char16_t* CalculateHistory(const char16_t* id, int32_t code, const char16_t* session);

/* As Queue, for an entry of the history. */
QUANDREL_API char16_t* QueueHistory(const char16_t* id, const char16_t* session);

/* {key, flops}, the key's task without a flop -> {solvers}, a solution for each flop. Starts one, queues the rest. */
QUANDREL_API char16_t* CalculateBatch(const char16_t* input_json, const char16_t* session);

/* As CalculateBatch, but queues them all. */
QUANDREL_API char16_t* QueueBatch(const char16_t* input_json, const char16_t* session);

/* {externalConfig}, a text that ParseHistory reads as exactly one key -> as Calculate. */
QUANDREL_API char16_t* CalculateExternal(const char16_t* external_json, const char16_t* session);

/* {guid, locks} -> the solution of a new entry that solves the spot again under these locks, or nothing. */
QUANDREL_API char16_t* EditStrategy(const char16_t* input_json, const char16_t* session);

/* ---- Controlling solves ----
 * A mode is "Accurate", "Performance", "Stopped", "StoppedExact" or "Report". Null or empty means "Performance", any
 * other text "Accurate". These reply "true" if they had an effect, else "false". */

/* Sets the mode of one solve. */
QUANDREL_API char16_t* Start(const char16_t* id, const char16_t* session, const char16_t* mode);

/* Pauses one solve. */
QUANDREL_API char16_t* Stop(const char16_t* id, const char16_t* session);

/* Resumes the session's solves. The id may be null. */
QUANDREL_API char16_t* UserStart(const char16_t* session, const char16_t* mode, const char16_t* id);

/* Pauses the session's solves, but for the one with this id, which may be null. */
QUANDREL_API char16_t* UserStop(const char16_t* session, const char16_t* id);

/* Abandons a solve, running or queued. Its entry stays in the history. */
QUANDREL_API char16_t* Cancel(const char16_t* id, const char16_t* session);

/* Removes the entry's saved solution, if it has one. The entry stays in the history. */
QUANDREL_API char16_t* Delete(const char16_t* id, const char16_t* session);

/* ---- The history ---- */

/* {history, recentGroupped, requestedMode, activeSolvers, updated, ...}: the entries that this process has worked on
 * and that were accessed at or after `since`, an ISO 8601 time or null. A time without a zone is UTC. */
QUANDREL_API char16_t* Poll(const char16_t* session, const char16_t* since);

/* {history}: the session's entries with their keys. */
QUANDREL_API char16_t* GetHistory(const char16_t* session);

/* {history}: the entries of a folder. */
QUANDREL_API char16_t* LoadFolder(const char16_t* folder_id, const char16_t* session);

/* Sets the key that fills the gaps in the keys of a folder's entries. No content. */
QUANDREL_API char16_t* ApplyFolderSettings(const char16_t* folder_id, const char16_t* key_json,
                                           const char16_t* session);

/* Hand histories -> the history record of a new folder with an entry for each hand, or nothing. */
QUANDREL_API char16_t* PasteHands(const char16_t* folder_name, const char16_t* hands, const char16_t* session);

/* ---- Reading a solution ----
 * `guid` is the entry's id. `nodeId` is a node's code, "#" for the root. `runouts` is the turn card, then the river
 * card. Each replies nothing for an unknown entry, or while it has no answer yet. */

/* The entry's key. */
QUANDREL_API char16_t* GetSolverKey(const char16_t* id, const char16_t* session);

/* The entry's solution, as Calculate gives it. */
QUANDREL_API char16_t* GetSolverStatic(const char16_t* id, const char16_t* session);

/* The solve's statistics, as plain text. */
QUANDREL_API char16_t* GetReport(const char16_t* id, const char16_t* session);

/* {records, effectivePrizePool}: how the exploitability fell over time. */
QUANDREL_API char16_t* GetExploitabilityHistory(const char16_t* id, const char16_t* session);

/* {guid, runouts, runoutsMode} -> {probabilities, locked}: how often each node is chosen, and which are locked. */
QUANDREL_API char16_t* GetStructureRanges(const char16_t* input_json, const char16_t* session);

/* {guid, nodeId, player, runouts} -> {buckets}: each starting pocket's position on the node's street, or -1. */
QUANDREL_API char16_t* GetBuckets(const char16_t* input_json, const char16_t* session);

/* {guid, nodeId, runouts} -> strategy, EV and equity at the node: in all, by pocket, by starter and by category. */
QUANDREL_API char16_t* GetAggregatedNodeInfo(const char16_t* input_json, const char16_t* session);

/* {guid, nodeId, runouts} -> strategy, EV and equity at the node, for each card that its street can deal. */
QUANDREL_API char16_t* GetAggregatedRunoutsInfo(const char16_t* input_json, const char16_t* session);

/* ---- Hands and ranges ---- */

/* {histories, compoundTaskKey} -> a list of keys. `histories` is hand histories, whose gaps `compoundTaskKey` fills, or
 * the JSON of a key, a task or a list of them. */
QUANDREL_API char16_t* ParseHistory(const char16_t* input_json, const char16_t* session);

/* A tournament summary -> a tournament. */
QUANDREL_API char16_t* ParseTournament(const char16_t* text, const char16_t* session);

/* {stacks, betsChain, positions, blinds, ...} -> {ipRange, oopRange, actions}. */
QUANDREL_API char16_t* ChooseRanges(const char16_t* input_json, const char16_t* session);

/* {community, handIp, handOop} -> "IP", "OOP" or "TIE". */
QUANDREL_API char16_t* EvaluateOutcome(const char16_t* input_json, const char16_t* session);

/* ---- The user's stored data ----
 * An upsert of a record replies the record as it was stored. The other upsert and the deletes have no content. */

/* A list of {id, name, contentType, content, creationDate}. */
QUANDREL_API char16_t* GetAllUserContents(const char16_t* session);
QUANDREL_API char16_t* UpsertUserContent(const char16_t* name, const char16_t* content_type, const char16_t* content,
                                         const char16_t* session);
QUANDREL_API char16_t* DeleteUserContent(const char16_t* name, const char16_t* content_type, const char16_t* session);

/* A list of tournaments. */
QUANDREL_API char16_t* GetAllTournaments(const char16_t* session);
QUANDREL_API char16_t* UpsertTournament(const char16_t* tournament_json, const char16_t* session);
QUANDREL_API char16_t* DeleteTournament(const char16_t* tournament_id, const char16_t* session);

/* A list of the tournament's blind levels. */
QUANDREL_API char16_t* GetBlinds(const char16_t* tournament_id, const char16_t* session);
QUANDREL_API char16_t* UpsertBlind(const char16_t* blind_json, const char16_t* session);
QUANDREL_API char16_t* DeleteBlind(int32_t blind_id, const char16_t* session);

/* A list of poker networks. In spite of its name it blocks like the others. */
QUANDREL_API char16_t* GetAllNetworksAsync(void);

#ifdef __cplusplus
}
#endif

#endif

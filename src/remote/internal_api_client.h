#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/json/nullable_list.h"
#include "remote/http/http_transport.h"
#include "remote/http/query.h"
#include "utilities/guid.h"
#include "utilities/time/clock.h"

class AccessorCacheDto;
class CfrStaticBuilderDtoArray;
class CfrStaticDto;

namespace quandrel {

struct BlindStructureTournamentDto;
struct CompoundTaskKeyDto;
struct HistoriesWithMetaDto;
struct HistoryItemDto;
struct PokerNetworkDto;
struct QuandrelUserContentDto;
struct Session;
struct SolverTaskDto;
struct SolverTreeDto;
struct TournamentDto;

namespace ChooseRangesApi {
struct Input;
struct Result;
}  // namespace ChooseRangesApi

namespace GetAggregatedNodeInfoApi {
struct Result;
}

/// The client of the internal API service, for any number of threads.
///
/// Each operation is one request and blocks until its reply is read. An absent argument is left out of the request,
/// and a reply without content gives an absent result. A request that gets no reply, or status 502, is tried three
/// times, a second apart. An operation raises
/// - `OperationCanceledException` on a time-out, and as soon as its `stop` is requested;
/// - `HttpResponseException` with the service's own report for status 400 or 403, with QD2006 for any other failed
///   status, with QD2005 when the tries are spent, and with QD2006 at once for a reply larger than the largest that
///   the service can mean;
/// - the reader's failure for a reply that cannot be read.
class QuandrelInternalApiClient {
 public:
  using SessionListener = std::function<void(const Session&)>;

  /// The largest reply to a listing of history items, by default a tree's: the history grows with every solve, by some
  /// 16 KB an entry, a batch making one of each of its flops, and the service keeps all of it.
  static size_t DefaultHistoryReplyBytes();

  /// `service_url` is the setting `InternalApiUrl`; white space around it, and a slash at its end, are ignored.
  QuandrelInternalApiClient(std::string_view service_url, std::shared_ptr<HttpTransport> transport,
                            std::shared_ptr<const Clock> clock,
                            size_t history_reply_bytes = DefaultHistoryReplyBytes());

  /// The listener gets the session that comes beside a result, on the thread of that call. Set it before the client
  /// is shared between threads.
  void SetSessionListener(SessionListener listener) { session_listener_ = std::move(listener); }

  std::string ToString() const;

  // Work done by the service.

  std::optional<SolverTreeDto> BuildTree(const SolverTaskDto& task, bool flop_only, const Guid& session,
                                         std::stop_token stop = {}) const;
  CfrStaticBuilderDtoArray GetStaticBuilders(const std::vector<SolverTaskDto>& tasks, const Guid& session,
                                             std::stop_token stop = {}) const;
  CfrStaticDto GetStatic(const SolverTaskDto& task, const Guid& session, std::stop_token stop = {}) const;
  std::optional<GetAggregatedNodeInfoApi::Result> GetAggregatedNodeInfo(const AccessorCacheDto& cache, int node_index,
                                                                        std::string_view runouts, const Guid& session,
                                                                        std::stop_token stop = {}) const;
  /// A key of the list may be null.
  NullableList<CompoundTaskKeyDto> ParseHistories(const HistoriesWithMetaDto& histories, const Guid& session,
                                                  std::stop_token stop = {}) const;
  std::optional<TournamentDto> ParseTournament(std::optional<std::string_view> text, const Guid& session,
                                               std::stop_token stop = {}) const;
  std::optional<ChooseRangesApi::Result> ChooseRanges(const std::optional<ChooseRangesApi::Input>& input,
                                                      const Guid& session, std::stop_token stop = {}) const;

  /// Does not tell the listener.
  std::optional<Session> GetSession(const Guid& session, std::stop_token stop = {}) const;

  // The user's stored data. An upsert with a result gives the record as the service stored it. A content's name and
  // type go into the address: a request whose request line the service would not read is refused with status 400 and
  // QD3000 unsent. A listing may name a record without its text (see `service_limits::kMaxListingBytes`).

  void DeleteUserContent(std::optional<std::string_view> name, std::optional<std::string_view> content_type,
                         const Guid& session, std::stop_token stop = {}) const;
  void UpsertUserContent(std::optional<std::string_view> name, std::optional<std::string_view> content_type,
                         std::optional<std::string_view> content, const Guid& session, std::stop_token stop = {}) const;
  std::optional<std::vector<QuandrelUserContentDto>> GetAllUserContents(const Guid& session,
                                                                        std::stop_token stop = {}) const;

  std::optional<std::vector<HistoryItemDto>> GetAllHistoryItems(const Guid& session, std::stop_token stop = {}) const;
  std::optional<std::vector<HistoryItemDto>> GetHistoryItemsByParent(const Guid& parent_id, const Guid& session,
                                                                     std::stop_token stop = {}) const;
  void UpsertHistoryItem(const HistoryItemDto& item, const Guid& session, std::stop_token stop = {}) const;

  std::optional<std::vector<TournamentDto>> GetAllTournaments(const Guid& session, std::stop_token stop = {}) const;
  std::optional<TournamentDto> UpsertTournament(const std::optional<TournamentDto>& tournament, const Guid& session,
                                                std::stop_token stop = {}) const;
  void DeleteTournament(const Guid& id, const Guid& session, std::stop_token stop = {}) const;

  std::optional<std::vector<PokerNetworkDto>> GetAllNetworks(std::stop_token stop = {}) const;

  std::optional<std::vector<BlindStructureTournamentDto>> GetBlinds(const Guid& tournament_id, const Guid& session,
                                                                    std::stop_token stop = {}) const;
  std::optional<BlindStructureTournamentDto> UpsertBlind(const std::optional<BlindStructureTournamentDto>& blind,
                                                         const Guid& session, std::stop_token stop = {}) const;
  void DeleteBlind(int id, const Guid& session, std::stop_token stop = {}) const;

 private:
  /// These give the content of a successful reply.
  HttpContent Get(std::string_view operation, const Query& query, std::stop_token stop,
                  std::optional<size_t> max_reply_bytes = std::nullopt) const;
  /// A reply may hold `max_reply_bytes`, by default enough for user data and for what restates the request.
  HttpContent Post(std::string_view operation, const Query& query, std::optional<HttpContent> content,
                   std::stop_token stop, std::optional<size_t> max_reply_bytes = std::nullopt) const;
  HttpResponse SendWithRetries(std::string_view operation, const HttpRequest& request, std::stop_token stop) const;

  /// These give the result and hand the session beside it to the listener.
  template <class T = void>
  auto ReadWrapped(HttpContent reply) const;
  template <class Message>
  Message ReadBinary(const HttpContent& reply) const;
  void Announce(const std::optional<Session>& session) const;

  std::string base_address_;
  std::shared_ptr<HttpTransport> transport_;
  std::shared_ptr<const Clock> clock_;
  SessionListener session_listener_;
  size_t history_reply_bytes_;
};

}  // namespace quandrel

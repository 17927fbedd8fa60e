/*
 * Turns each operation of the service into one HTTP exchange and its reply into a typed result. An
 * operation puts its small arguments into the query and its record, text or message into the body,
 * then calls Get or Post. These fix the largest reply, check the request line, send with retries
 * and turn a failed status into an exception, so the readers see the bodies of successful replies
 * alone. Most results come in a wrapper or a binary frame beside a session, which goes to the
 * listener before the result is returned. The operations are const and change no member, which
 * lets threads share a client once its listener is set.
 */
#include "remote/internal_api_client.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <type_traits>
#include <utility>

#include <fmt/core.h>

#include "Proto/Domain.pb.h"
#include "domain/api/choose_ranges.h"
#include "domain/api/get_aggregated_node_info.h"
#include "domain/api/solver_tree.h"
#include "domain/errors/http_response_exception.h"
#include "domain/json/dto.h"
#include "domain/settings/settings.h"
#include "domain/task/compound_task_key_dto.h"
#include "domain/task/solver_task_dto.h"
#include "domain/user/histories_with_meta.h"
#include "domain/user/history_item.h"
#include "domain/user/poker_network.h"
#include "domain/user/result_with_meta.h"
#include "domain/user/service_limits.h"
#include "domain/user/tournament.h"
#include "domain/user/user_content.h"
#include "remote/binary_reply.h"
#include "utilities/concurrency/retry.h"
#include "utilities/preconditions.h"
#include "utilities/text/strings.h"

namespace quandrel {
namespace {

constexpr std::string_view kRoute = "/QuandrelInternalApi";
constexpr RetryPolicy kRetryPolicy{.MaxTries = 3, .Delay = std::chrono::seconds(1)};
constexpr int kBadGateway = 502;
constexpr int kCounter = 0;  // Some operations take a counter, which means nothing to the library.

// The largest reply that the service can mean, so that whatever answers on its port cannot fill the memory. The
// service builds no tree of more nodes than the default `StructureTreeSizeLimit`, nor of more than 100 actions in a
// hand. A node of such a tree takes less than this in the tree's JSON or in a static builder: about 300 bytes of
// numbers and names, and a code of up to 101 actions of up to 19 characters each. Real nodes take about 200.
constexpr size_t kTreeNodeBytes = 2560;
// Any other reply holds the user's data, or the result of a range choice, of a node or of hands. It may restate its
// request: a hand of a history comes back as its task, with both ranges written out, in about five times its size.
constexpr size_t kDataReplyBytes = size_t{64} << 20;
constexpr size_t kRequestEchoFactor = 32;

/// Refuses, before it is sent, a request whose request line the service would not read. A content's name and type
/// travel in it, and whatever the service stored through it can be deleted through it, the two paths being as long.
void RequireReadableRequestLine(std::string_view operation, const HttpRequest& request) {
  constexpr std::string_view kScheme = "://", kVersion = " HTTP/1.1\r\n";
  // The search for the path starts behind "://", whose slashes would otherwise be taken for its
  // beginning. An address without a scheme is searched from its start.
  const size_t authority = request.Url.find(kScheme);
  const size_t target = request.Url.find('/', authority == std::string::npos ? 0 : authority + kScheme.size());
  const size_t method = request.Method == HttpMethod::Get ? 4 : 5;  // With its space.
  const size_t bytes = method + (request.Url.size() - std::min(target, request.Url.size())) + kVersion.size();
  if (bytes <= service_limits::kMaxRequestLineBytes) return;
  // The shared error is copied, so that the message for this request stays out of the constant.
  ErrorReportDto report = errors::kInvalidRequest;
  report.Message = fmt::format("The request line of {} would take {} bytes, of at most {}: its texts are too long",
                               operation, bytes, service_limits::kMaxRequestLineBytes);
  throw HttpResponseException(report, *report.Message);
}

// A listing holds at most what the service stores.
constexpr size_t kListingReplyBytes = service_limits::kMaxListingBytes + service_limits::kListingReplyRoom;

// A request of 1 MiB allows a reply of 64 + 32 = 96 MiB. From a body of 62 MiB on, the sum passes
// what protobuf can parse and the cap decides.
size_t DataReplyLimit(const std::optional<HttpContent>& content) {
  const size_t echo = kRequestEchoFactor * (content ? content->Bytes.size() : 0);
  return std::min(kDataReplyBytes + echo, HttpRequest::kMaxReplyBytes);
}

// Counts at least one tree, since an empty list of tasks would otherwise allow no bytes and refuse
// even an empty result's wrapper. With a limit of 10,000 nodes, two trees would get 2 * 10,000 *
// 2,560 = 51,200,000 bytes.
size_t TreeReplyLimit(size_t trees) {
  const auto nodes = static_cast<size_t>(QuandrelSettings().StructureTreeSizeLimit);
  return std::min(std::max<size_t>(trees, 1) * nodes * kTreeNodeBytes, HttpRequest::kMaxReplyBytes);
}

template <class T>
std::optional<HttpContent> RecordContent(const T& record) {
  const Json node = ToJson(record);
  // A record that is null as JSON, such as an empty optional, sends no body at all instead of the
  // text "null".
  if (node.IsNull()) return std::nullopt;
  return JsonContent(node.ToString());
}

// Absent and empty differ: an absent text sends no body, an empty one sends the two quotes of an
// empty JSON string.
std::optional<HttpContent> TextContent(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return JsonStringContent(*text);
}

HttpContent MessageContent(const google::protobuf::MessageLite& message) {
  // Checked before serializing, because protobuf refuses larger messages and SerializeAsString
  // then returns an empty string, which would go out as if it were the message.
  Preconditions::AtMost(message.ByteSizeLong(), std::numeric_limits<int>::max(), "the size of the request");
  return BinaryContent(message.SerializeAsString());
}

/// None for an empty reply. `FromJsonText` would copy the text, session id and all, into a failure.
template <class T>
std::optional<T> ReadOptional(HttpContent reply) {
  return FromJson<std::optional<T>>(Json::ParseNode(ReadAsText(std::move(reply))).value_or(Json()));
}

// For replies that must hold at least a wrapper. An operation without a result needs one too, so
// an empty body fails here even for a delete.
template <class T>
T ReadRequired(HttpContent reply) {
  std::optional<T> value = ReadOptional<T>(std::move(reply));
  if (!value) throw JsonException("The reply of the internal API is empty");
  return *std::move(value);
}

// Serves both as the failure of a try that got status 502 and as the cause behind other failed
// statuses. Its text holds the number alone, in keeping with the rule that the address stays out
// of messages.
HttpRequestException StatusFailure(int status) {
  return HttpRequestException(fmt::format("Response status code does not indicate success: {}", status));
}

// Sorts the statuses into three: 200 to 299 hand over the body, 400 and 403 carry the service's
// own report, and the rest, such as 404 or 500, become one general remote error. The body of that
// last group is not read, since nothing says that it holds a report.
HttpContent EnsureSuccess(HttpResponse response) {
  const int status = response.StatusCode;
  if (status >= 200 && status <= 299) return std::move(response.Content);
  if (status == http_status::kBadRequest || status == http_status::kForbidden) {
    // The guard stops an empty report before it is used to build the exception.
    const auto error = ReadOptional<ErrorReportDto>(std::move(response.Content));
    throw HttpResponseException(QD_GUARD(NotNull, error)).WithStatus(status);
  }
  // Wraps the failure as a cause without throwing it, so the exception that leaves here is the
  // general one with its status.
  const std::exception_ptr cause = std::make_exception_ptr(StatusFailure(status));
  throw HttpResponseException(errors::kRemoteError, "Quandrel internal API remote error", cause).WithStatus(status);
}

/// "http://host/" and "http://host" are one address: the route begins with its own slash.
std::string WithoutEndingSlashes(std::string_view url) {
  return std::string(url.substr(0, url.find_last_not_of('/') + 1));
}

}  // namespace

QuandrelInternalApiClient::QuandrelInternalApiClient(std::string_view service_url,
                                                     std::shared_ptr<HttpTransport> transport,
                                                     std::shared_ptr<const Clock> clock, size_t history_reply_bytes)
    : base_address_(WithoutEndingSlashes(Trim(service_url)).append(kRoute)),
      transport_(std::move(transport)),
      clock_(std::move(clock)),
      history_reply_bytes_(history_reply_bytes) {}

// A tree's bound leaves room for tens of thousands of entries.
size_t QuandrelInternalApiClient::DefaultHistoryReplyBytes() { return TreeReplyLimit(1); }

// Shows the address without any session id, which is added later, to the URL of a single request.
std::string QuandrelInternalApiClient::ToString() const {
  return ToStringHelper("QuandrelInternalApiClient").Add(base_address_).ToString();
}

HttpContent QuandrelInternalApiClient::Get(std::string_view operation, const Query& query, std::stop_token stop,
                                           std::optional<size_t> max_reply_bytes) const {
  // Without a body there is nothing to restate, so the default is the plain 64 MiB.
  const size_t limit = max_reply_bytes.value_or(DataReplyLimit({}));
  const HttpRequest request{HttpMethod::Get, BuildUrl(base_address_, operation, query), {}, limit};
  RequireReadableRequestLine(operation, request);
  return EnsureSuccess(SendWithRetries(operation, request, stop));
}

HttpContent QuandrelInternalApiClient::Post(std::string_view operation, const Query& query,
                                            std::optional<HttpContent> content, std::stop_token stop,
                                            std::optional<size_t> max_reply_bytes) const {
  // Has to come before the request is built, which moves the content away and would leave its size
  // unknown here.
  const size_t limit = max_reply_bytes.value_or(DataReplyLimit(content));
  const HttpRequest request{HttpMethod::Post, BuildUrl(base_address_, operation, query), std::move(content), limit};
  RequireReadableRequestLine(operation, request);
  return EnsureSuccess(SendWithRetries(operation, request, stop));
}

// Gives the first reply whose status is not 502, be it a success or not; EnsureSuccess judges it
// afterwards. The request is const, so each try sends the same address and body.
HttpResponse QuandrelInternalApiClient::SendWithRetries(std::string_view operation, const HttpRequest& request,
                                                        std::stop_token stop) const {
  // Not worth another try: the service would send as much again.
  std::exception_ptr too_large;
  const auto send = [&]() -> std::optional<HttpResponse> {
    try {
      HttpResponse response = transport_->Send(request, stop);
      // Thrown so that Retry sees a failed try. Returned like other statuses, a 502 would end the
      // tries at once.
      if (response.StatusCode == kBadGateway) throw StatusFailure(kBadGateway);
      return response;
    } catch (const ReplyTooLargeException&) {
      // Caught inside the try, before Retry can count it as a failure worth repeating. The empty
      // return ends the tries normally, and the saved exception becomes the cause of the failure
      // raised below.
      too_large = std::current_exception();
      return std::nullopt;
    }
  };
  std::optional<HttpResponse> response;
  try {
    // Only the AggregateException of spent tries is translated. Whatever else leaves Retry, a
    // cancellation for one, passes through to the caller unchanged.
    response = Retry(send, kRetryPolicy, operation, *clock_, stop);
  } catch (const AggregateException&) {
    throw HttpResponseException(errors::kNetworkError, "Quandrel internal API unreachable", std::current_exception());
  }
  // Empty only after a reply that was too large, so too_large is set here.
  if (!response) {
    ErrorReportDto report = errors::kRemoteError;
    report.Message = fmt::format("The reply of the Quandrel internal API to {} is larger than {} bytes", operation,
                                 request.MaxReplyBytes);
    throw HttpResponseException(report, *report.Message, too_large);
  }
  return *std::move(response);
}

// The result type is deduced, so this definition has to stand above the operations that call it.
// With the default T of void the wrapper is still parsed and its session announced, but nothing is
// returned. A failed status never gets here and so announces no session.
template <class T>
auto QuandrelInternalApiClient::ReadWrapped(HttpContent reply) const {
  auto wrapped = ReadRequired<ResultWithMetaDto<T>>(std::move(reply));
  Announce(wrapped.Session);
  if constexpr (!std::is_void_v<T>) return std::move(wrapped.Content);
}

// Takes the reply by reference, and the temporary that Post returns lives until the call is over.
// The session is announced before the payload is parsed, so the listener hears of it even when the
// parsing then fails.
template <class Message>
Message QuandrelInternalApiClient::ReadBinary(const HttpContent& reply) const {
  const BinaryReply binary = BinaryReply::Read(reply.Bytes);
  Announce(binary.Session);
  Message message;
  binary.ParsePayload(message);
  return message;
}

// Calling an empty std::function would throw, hence the check for a listener. It runs without a
// lock, so calls on several threads can enter it at the same time, and what it throws leaves the
// operation in place of the result.
void QuandrelInternalApiClient::Announce(const std::optional<Session>& session) const {
  if (session && session_listener_) session_listener_(*session);
}

std::optional<SolverTreeDto> QuandrelInternalApiClient::BuildTree(const SolverTaskDto& task, bool flop_only,
                                                                  const Guid& session, std::stop_token stop) const {
  // The flag travels as "True" or "False", the texts that QueryValue gives a bool.
  const Query query{{"sessionId", session}, {"flopOnly", flop_only}};
  return ReadWrapped<SolverTreeDto>(Post("BuildTree", query, RecordContent(task), stop, TreeReplyLimit(1)));
}

CfrStaticBuilderDtoArray QuandrelInternalApiClient::GetStaticBuilders(const std::vector<SolverTaskDto>& tasks,
                                                                      const Guid& session, std::stop_token stop) const {
  const Query query{{"sessionId", session}, {"counter", kCounter}};
  return ReadBinary<CfrStaticBuilderDtoArray>(
      Post("GetStaticBuilders", query, RecordContent(tasks), stop, TreeReplyLimit(tasks.size())));
}

// Like GetStaticBuilders for a single task, which is sent as a bare record instead of a list and
// gets the bound of one tree.
CfrStaticDto QuandrelInternalApiClient::GetStatic(const SolverTaskDto& task, const Guid& session,
                                                  std::stop_token stop) const {
  const Query query{{"sessionId", session}, {"counter", kCounter}};
  return ReadBinary<CfrStaticDto>(Post("GetStatic", query, RecordContent(task), stop, TreeReplyLimit(1)));
}

std::optional<GetAggregatedNodeInfoApi::Result> QuandrelInternalApiClient::GetAggregatedNodeInfo(
    const AccessorCacheDto& cache, int node_index, std::string_view runouts, const Guid& session,
    std::stop_token stop) const {
  // An empty runouts is still a present value and goes out as "runouts=".
  const Query query{{"nodeIndex", node_index}, {"runouts", runouts}, {"sessionId", session}, {"counter", kCounter}};
  // The two directions differ in format: the cache goes out as a protobuf message, the result
  // comes back as wrapped JSON.
  return ReadWrapped<GetAggregatedNodeInfoApi::Result>(
      Post("GetAggregatedNodeInfo", query, MessageContent(cache), stop));
}

NullableList<CompoundTaskKeyDto> QuandrelInternalApiClient::ParseHistories(const HistoriesWithMetaDto& histories,
                                                                           const Guid& session,
                                                                           std::stop_token stop) const {
  const Query query{{"sessionId", session}};
  // The optional elements let a null key be read in its place, so the other keys keep their
  // positions. The default bound grows with the histories sent, 32 bytes for each byte of their
  // JSON.
  return ReadWrapped<std::vector<std::optional<CompoundTaskKeyDto>>>(
      Post("ParseHistories", query, RecordContent(histories), stop));
}

std::optional<TournamentDto> QuandrelInternalApiClient::ParseTournament(std::optional<std::string_view> text,
                                                                        const Guid& session,
                                                                        std::stop_token stop) const {
  return ReadWrapped<TournamentDto>(Post("ParseTournament", {{"sessionId", session}}, TextContent(text), stop));
}

std::optional<ChooseRangesApi::Result> QuandrelInternalApiClient::ChooseRanges(
    const std::optional<ChooseRangesApi::Input>& input, const Guid& session, std::stop_token stop) const {
  const Query query{{"sessionId", session}};
  return ReadWrapped<ChooseRangesApi::Result>(Post("ChooseRanges", query, RecordContent(input), stop));
}

std::optional<Session> QuandrelInternalApiClient::GetSession(const Guid& session, std::stop_token stop) const {
  // The reply is the bare session without a wrapper, so an empty one gives no session instead of a
  // failure.
  return ReadOptional<Session>(Post("GetSession", {{"sessionId", session}}, std::nullopt, stop));
}

void QuandrelInternalApiClient::DeleteUserContent(std::optional<std::string_view> name,
                                                  std::optional<std::string_view> content_type, const Guid& session,
                                                  std::stop_token stop) const {
  const Query query{{"name", name}, {"contentType", content_type}, {"sessionId", session}};
  // Sent as a POST without a body: the name and type in the query say what to delete, and an
  // absent one is left out.
  ReadWrapped(Post("DeleteUserContent", query, std::nullopt, stop));
}

void QuandrelInternalApiClient::UpsertUserContent(std::optional<std::string_view> name,
                                                  std::optional<std::string_view> content_type,
                                                  std::optional<std::string_view> content, const Guid& session,
                                                  std::stop_token stop) const {
  // Only the name and the type count towards the length of the request line. The content travels
  // in the body and can be far longer.
  const Query query{{"name", name}, {"contentType", content_type}, {"sessionId", session}};
  ReadWrapped(Post("UpsertUserContent", query, TextContent(content), stop));
}

std::optional<std::vector<QuandrelUserContentDto>> QuandrelInternalApiClient::GetAllUserContents(
    const Guid& session, std::stop_token stop) const {
  return ReadWrapped<std::vector<QuandrelUserContentDto>>(
      Get("GetAllUserContents", {{"sessionId", session}}, stop, kListingReplyBytes));
}

std::optional<std::vector<HistoryItemDto>> QuandrelInternalApiClient::GetAllHistoryItems(const Guid& session,
                                                                                         std::stop_token stop) const {
  // The bound comes from the constructor, as a history can outgrow the fixed bound of the other
  // listings.
  return ReadWrapped<std::vector<HistoryItemDto>>(
      Get("GetAllHistoryItems", {{"sessionId", session}}, stop, history_reply_bytes_));
}

std::optional<std::vector<HistoryItemDto>> QuandrelInternalApiClient::GetHistoryItemsByParent(
    const Guid& parent_id, const Guid& session, std::stop_token stop) const {
  const Query query{{"parentId", parent_id}, {"sessionId", session}};
  // Uses the bound of the whole history, although it asks for the items of one parent.
  return ReadWrapped<std::vector<HistoryItemDto>>(Get("GetHistoryItemsByParent", query, stop, history_reply_bytes_));
}

void QuandrelInternalApiClient::UpsertHistoryItem(const HistoryItemDto& item, const Guid& session,
                                                  std::stop_token stop) const {
  // The reply is read just for its session and to make sure that a wrapper came.
  ReadWrapped(Post("UpsertHistoryItem", {{"sessionId", session}}, RecordContent(item), stop));
}

std::optional<std::vector<TournamentDto>> QuandrelInternalApiClient::GetAllTournaments(const Guid& session,
                                                                                       std::stop_token stop) const {
  return ReadWrapped<std::vector<TournamentDto>>(
      Get("GetAllTournaments", {{"sessionId", session}}, stop, kListingReplyBytes));
}

std::optional<TournamentDto> QuandrelInternalApiClient::UpsertTournament(const std::optional<TournamentDto>& tournament,
                                                                         const Guid& session,
                                                                         std::stop_token stop) const {
  const Query query{{"sessionId", session}};
  return ReadWrapped<TournamentDto>(Post("UpsertTournament", query, RecordContent(tournament), stop));
}

void QuandrelInternalApiClient::DeleteTournament(const Guid& id, const Guid& session, std::stop_token stop) const {
  ReadWrapped(Post("DeleteTournament", {{"id", id}, {"sessionId", session}}, std::nullopt, stop));
}

// The one operation without a session id. Its reply is a bare list, so the listener hears nothing,
// and its URL ends in a lone "?".
std::optional<std::vector<PokerNetworkDto>> QuandrelInternalApiClient::GetAllNetworks(std::stop_token stop) const {
  return ReadOptional<std::vector<PokerNetworkDto>>(Get("GetAllNetworks", {}, stop));
}

std::optional<std::vector<BlindStructureTournamentDto>> QuandrelInternalApiClient::GetBlinds(
    const Guid& tournament_id, const Guid& session, std::stop_token stop) const {
  const Query query{{"tournamentId", tournament_id}, {"sessionId", session}};
  return ReadWrapped<std::vector<BlindStructureTournamentDto>>(Get("GetBlinds", query, stop, kListingReplyBytes));
}

std::optional<BlindStructureTournamentDto> QuandrelInternalApiClient::UpsertBlind(
    const std::optional<BlindStructureTournamentDto>& blind, const Guid& session, std::stop_token stop) const {
  // An absent blind sends no body, but the request still goes out with its session id.
  const Query query{{"sessionId", session}};
  return ReadWrapped<BlindStructureTournamentDto>(Post("UpsertBlind", query, RecordContent(blind), stop));
}

// The id is a number here, written in decimal, where DeleteTournament sends a Guid.
void QuandrelInternalApiClient::DeleteBlind(int id, const Guid& session, std::stop_token stop) const {
  ReadWrapped(Post("DeleteBlind", {{"id", id}, {"sessionId", session}}, std::nullopt, stop));
}

}  // namespace quandrel

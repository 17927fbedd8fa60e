#include "host/library/library.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "host/files.h"
#include "host/library/exports.h"
#include "host/library/refusal.h"

namespace quandrel::host {
namespace {

namespace fs = std::filesystem;

/// The library reads it once, from the working folder.
constexpr const char* kSettingsFile = "F3B4D6ED-DFF6-4C86-8E99-947C5E33F452";
constexpr int kOk = 200;
constexpr int kInternalError = 500;
constexpr std::string_view kInvalidSession = "QD04";
constexpr std::string_view kNetworkError = "QD2005";
/// The code of a failure of the library itself.
constexpr std::string_view kLibraryFault = "QD08";
/// The library's reason for an id, or a session, that it cannot read.
constexpr std::string_view kUnreadId = "Unrecognized Guid format.";
/// The library's reason for a request that got no answer in time.
constexpr std::string_view kTimedOut = "The request timed out";
/// How long the host waits for the internal API to keep one more of its records, and how often it asks.
constexpr std::chrono::seconds kRecordPatience(30);
constexpr std::chrono::milliseconds kFirstRecordPause(20), kLastRecordPause(1000);

/// An entry of which the library sends no record: one whose key has no target, which it never solves, and one whose
/// solve failed on a fault of the library.
bool IsNeverSent(const Json& entry) {
  const Json& key = Member(entry, "key");
  const bool has_no_target = key.is_object() && Member(key, "targetExploitability").is_null();
  return has_no_target || (Text(entry, "clientStatus") == "Failed" && Text(entry, "errorCode") == kLibraryFault);
}

/// A new folder that is the working one for as long as this object lasts.
class ScratchFolder {
 public:
  ScratchFolder() {
    if (!mkdtemp(path_.data())) throw std::system_error(errno, std::generic_category(), "Cannot create " + path_);
    fs::current_path(path_);
  }

  ~ScratchFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
  }

 private:
  fs::path previous_ = fs::current_path();
  std::string path_ = fs::temp_directory_path() / "quandrel-XXXXXX";
};

/// The user's own settings, with reasons turned on unless they say otherwise.
std::string SettingsWithReasons() {
  const std::string own = fs::exists(kSettingsFile) ? ReadTextFile(kSettingsFile) : "{}";
  boost::json::error_code error;
  Json settings = boost::json::parse(own, error, {}, {.allow_trailing_commas = true});
  if (!settings.is_object()) throw std::runtime_error(fmt::format("The settings file {} is not valid", kSettingsFile));
  if (!strcasestr(serialize(settings).c_str(), "AllowExceptionsReporting")) {
    settings.get_object()["Quandrel:AllowExceptionsReporting"] = true;
  }
  return serialize(settings);
}

std::string WithoutTypeName(const std::string& line) {
  const size_t end = line.find(": ");
  return end == std::string::npos ? line : line.substr(end + 2);
}

std::string ReasonOfReport(const Json& report) {
  const std::string description = Text(report, "errorDescription"), message = Text(report, "message");
  return fmt::format("{} ({})", message.empty() ? description : description + ": " + message,
                     Text(report, "errorCode"));
}

}  // namespace

Library::Library(std::optional<std::string> session) : service_(std::move(session)) {
  const std::string settings = SettingsWithReasons();
  const ScratchFolder folder;
  std::ofstream(kSettingsFile) << settings;
  try {
    Call("Ping");
  } catch (const std::runtime_error& error) {
    // Settings that it cannot read do not allow it a reason.
    const std::string reason = error.what() == std::string("error") ? "check its settings file" : error.what();
    throw std::runtime_error("The library did not start: " + reason);
  }
}

Library::~Library() {
  try {
    AwaitRecordsKept();
  } catch (const std::exception& error) {
    fmt::print(stderr, "quandrel: warning: it is not known whether this process's records are kept: {}\n",
               error.what());
  }
}

void Library::AwaitRecordsKept() const {
  // The host speaks plain HTTP alone, so it cannot ask an internal API behind TLS.
  if (!has_used_session_ || service_.Address().Scheme != "http") return;
  // The entries that this process used, and those whose records it brought back from saved solutions, which the
  // history lists with the rest of what the internal API keeps.
  std::set<std::string> awaited, unsent;
  for (const std::string_view listing : {"Poll", "GetHistory"}) {
    Json listed;
    try {
      listed = Ask(listing);
    } catch (const std::runtime_error&) {
      continue;  // A history that cannot be listed brought nothing back.
    }
    for (const Json& entry : List(listed, "history")) {
      std::string id = Text(entry, "id");
      std::ranges::transform(id, id.begin(), [](unsigned char c) { return std::tolower(c); });
      (IsNeverSent(entry) ? unsent : awaited).insert(std::move(id));
    }
  }
  std::erase_if(awaited, [&](const std::string& id) { return unsent.contains(id); });
  // The records are sent one at a time, so the bound counts from the last that was seen kept.
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + kRecordPatience;
  size_t kept = 0;
  for (auto pause = kFirstRecordPause;; pause = std::min(2 * pause, kLastRecordPause)) {
    const std::optional<std::set<std::string>> listed = service_.KeptRecords();
    // Where the service has ended, or something else answers, no wait keeps them.
    if (!listed) {
      if (const std::optional<std::string> reason = service_.Unreached()) throw std::runtime_error(*reason);
    }
    const size_t now_kept =
        listed ? std::ranges::count_if(awaited, [&](const std::string& id) { return listed->contains(id); }) : 0;
    if (now_kept == awaited.size()) return;
    if (now_kept > kept) deadline = Clock::now() + kRecordPatience;
    kept = std::max(kept, now_kept);
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
  }
  fmt::print(stderr,
             "quandrel: warning: the internal API at {} did not keep {} of the {} records of this process's history "
             "within {} s of the last that it kept, so a later process may list those entries under other ids, or "
             "not at all\n",
             service_.Address().Url, awaited.size() - kept, awaited.size(), kRecordPatience.count());
}

std::optional<std::string> Library::Call(std::string_view name, const std::vector<std::string>& arguments) const {
  const Json reply = boost::json::parse(FindExport(name).Call(arguments, service_.Session()));
  const double status = Number(reply, "statusCode");
  const std::string content = Text(reply, "content");
  if (status == kOk) {
    has_used_session_ = has_used_session_ || std::ranges::count(FindExport(name).Parameters, Export::kSession) > 0;
    return Member(reply, "content").is_null() ? std::nullopt : std::optional(content);
  }

  const bool is_exception = status == kInternalError && !content.starts_with('{');
  if (is_exception) {
    const std::string reason = ReasonOfException(content);
    if (reason.ends_with(kUnreadId) && IsSessionUnread(name)) {
      // Not shown, since a session is the user's credential.
      throw std::runtime_error(
          "The session given with --session or QUANDREL_SESSION is none that the library reads: a session is 32 "
          "hexadecimal digits, such as those that quandrel-service prints when it starts");
    }
    if (!reason.starts_with(kTimedOut)) throw std::runtime_error(InPlayersWords(name, arguments, reason));
    const std::optional<std::string> unreached = service_.Unreached();
    throw std::runtime_error(unreached ? *unreached : fmt::format("{} at {}", reason, service_.Address().Named()));
  }
  const Json report = boost::json::parse(content);
  // The library tells a service that it cannot reach, or that is another program, as a session it does not know.
  const std::string code = Text(report, "errorCode");
  if (code == kInvalidSession || code == kNetworkError) {
    if (const std::optional<std::string> reason = service_.Unreached()) throw std::runtime_error(*reason);
  }
  if (code == kInvalidSession) throw std::runtime_error(ReasonOfReport(report) + ": " + service_.UnknownSession());
  throw std::runtime_error(InPlayersWords(name, arguments, ReasonOfReport(report)));
}

bool Library::IsSessionUnread(std::string_view failed) const {
  if (!service_.IsSessionGiven() || !std::ranges::count(FindExport(failed).Parameters, Export::kSession)) return false;
  // A function that takes an id reads it before the session, so the session is tried alone.
  const Json reply = boost::json::parse(FindExport("Poll").Call({}, service_.Session()));
  return Number(reply, "statusCode") != kOk && Text(reply, "content").find(kUnreadId) != std::string::npos;
}

Json Library::Ask(std::string_view name, const std::vector<std::string>& arguments) const {
  return boost::json::parse(Call(name, arguments).value_or("null"));
}

std::string ReasonOfException(const std::string& text) {
  constexpr std::string_view kCause = " ---> ", kMember = "   Member: ";
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  std::string reason = WithoutTypeName(line);
  while (std::getline(lines, line)) {
    if (line.starts_with(kCause)) reason += ": " + WithoutTypeName(line.substr(kCause.size()));
    if (line.starts_with(kMember)) reason += " (at " + line.substr(kMember.size()) + ")";
  }
  return reason;
}

}  // namespace quandrel::host

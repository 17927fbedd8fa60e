/*
 * Sets up a temporary folder as a user's machine and runs the service for it. `Start` launches the
 * service with the current database and users, then blocks until its first output line gives the
 * address and sessions. The first start fixes the address, and later ones ask for the same port,
 * so hosts that have read the address file can still reach the service. `AwaitKept` polls the
 * service directly until it lists the expected records.
 */
#include "harness/machine.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include <fmt/core.h>
#include <httplib.h>

#include "domain/json/dto.h"
#include "domain/settings/settings.h"
#include "domain/user/result_with_meta.h"
#include "harness/wire.h"

namespace quandrel::harness {
namespace {

// The JSON line that the service prints when it is ready. `SessionOf` uses the user's number as an
// index, so the sessions must come in the order of the `--user` arguments.
struct ReadyLine {
  std::string Address;
  std::vector<std::string> Sessions;

  BOOST_DESCRIBE_CLASS(ReadyLine, (), (Address, Sessions), (), ())
};

constexpr std::chrono::minutes kPatience{2};

/// What came before the end of the first line, or before the other end closed. Raises if it takes `kPatience`.
std::string ReadLine(const Descriptor& input) {
  // One deadline covers the whole line, so bytes that trickle in do not extend it.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::string line;
  for (char c = 0;; line += c) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{.fd = input.Number(), .events = POLLIN};
    // The check for zero or less must come first: `poll` takes a negative timeout as a wait
    // without end.
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
      throw TimeoutException(
          fmt::format("The service wrote no whole line within {} min, only: {}", kPatience.count(), line));
    }
    // A closed pipe also ends the line, so the text may be partial or empty. `Start` then fails to
    // parse it and raises.
    if (read(input.Number(), &c, 1) != 1 || c == '\n') return line;
  }
}

}  // namespace

// The order matters: `Start` passes `users_` to the service, the copy needs its folder, and
// `address_` is known only once the service has started.
Machine::Machine() {
  for (int user = 0; user < kUsers; ++user) users_.push_back(EmailOf(user));
  for (const auto& folder : {Home(), WorkingFolder(), HostProgram().parent_path()}) create_directory(folder);
  // The address file lies beside the program's real path, so a symbolic link would not do.
  std::filesystem::copy_file(QUANDREL_TEST_HOST, HostProgram());
  StartService();
  WriteAddress(address_);
  WriteSettings(R"({"Quandrel":{"AllowExceptionsReporting":true}})");
}

// The iterator raises when the storage folder does not exist yet, so something must have created
// it before.
std::vector<std::filesystem::path> Machine::SavedSolutions() const {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(StorageFolder())) {
    if (entry.path().extension() == ".slv") files.push_back(entry.path());
  }
  return files;
}

void Machine::WriteSettings(const std::string& text) const {
  std::ofstream(WorkingFolder() / QuandrelSettings::kLocalSettingsFile) << text;
}

void Machine::WriteAddress(const std::string& address) const {
  std::ofstream(HostProgram().parent_path() / QuandrelSettings::kAddressFile) << address;
}

std::string Machine::HistoryItemsOf(int user) const {
  httplib::Client service(address_);
  // A long listing is written only once it is whole.
  service.set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(kPatience));
  const httplib::Result reply = service.Get("/QuandrelInternalApi/GetAllHistoryItems?sessionId=" + SessionOf(user));
  if (!reply || reply->status != 200) throw InvalidOperationException("The service did not list the history");
  return reply->body;
}

void Machine::AwaitKept(std::span<const Guid> ids, int user) const {
  AwaitKept(
      ids, [](const HistoryItemDto&) { return true; }, user);
}

// Each round lists all items afresh and collects the ids that pass `is_kept`. No ids at all are
// satisfied by the first listing. A service that is down raises from `HistoryItemsOf` at once,
// without another try.
void Machine::AwaitKept(std::span<const Guid> ids, FunctionRef<bool(const HistoryItemDto&)> is_kept, int user) const {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (true) {
    const auto listed = FromJsonText<ResultWithMetaDto<std::vector<HistoryItemDto>>>(HistoryItemsOf(user)).value();
    std::set<Guid> kept;
    for (const HistoryItemDto& item : listed.Content.value()) {
      if (is_kept(item)) kept.insert(item.Id);
    }
    const auto missing = std::ranges::find_if(ids, [&](const Guid& id) { return !kept.contains(id); });
    if (missing == ids.end()) return;
    // Checked only after a listing that lacks an id, so records found late still count as kept.
    if (std::chrono::steady_clock::now() > deadline) {
      const auto count = std::ranges::count_if(ids, [&](const Guid& id) { return kept.contains(id); });
      throw TimeoutException(fmt::format("Within {} min the service kept the records of {} of {} entries, not of {}",
                                         kPatience.count(), count, ids.size(), missing->ToString()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void Machine::StartService() {
  // Later starts drop the sessions they get, so `SessionOf` relies on the service giving the same
  // ones again for the same data.
  std::vector<std::string> sessions = Start();
  // Other threads may be reading these while the service restarts.
  if (sessions_.empty()) sessions_ = std::move(sessions);
}

// The old service must end first, since the new one takes over its port. The database and users
// stay in force for later calls of `StartService`, but the new sessions are only returned:
// `SessionOf` still gives those of the first start.
std::vector<std::string> Machine::SwitchDatabase(const std::string& folder, const std::vector<std::string>& users) {
  StopService();
  database_ = folder_.Path() / folder;
  users_ = users;
  return Start();
}

std::vector<std::string> Machine::Start() {
  const std::string port = address_.empty() ? "0" : address_.substr(address_.rfind(':') + 1);
  std::vector<std::string> command{QUANDREL_SERVICE_PROGRAM, "--port", port, "--data", database_};
  for (const std::string& user : users_) command.push_back("--user=" + user);

  int ends[2];
  Checked(pipe2(ends, O_CLOEXEC), "pipe");
  const Descriptor announcement(ends[0]);
  service_.emplace(ChildProcess::Options{.Command = command, .Output = ends[1]});
  // The service now holds the only write end. If this one stayed open, the death of the service
  // would not end the pipe, and `ReadLine` would wait out its two minutes.
  close(ends[1]);

  const auto ready = FromJsonText<ReadyLine>(ReadLine(announcement));
  if (!ready) throw InvalidOperationException("The service did not start");
  if (address_.empty()) address_ = ready->Address;
  return ready->Sessions;
}

}  // namespace quandrel::harness

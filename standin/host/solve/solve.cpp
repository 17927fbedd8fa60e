#include "host/solve/solve.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "host/files.h"
#include "host/library/refusal.h"

namespace quandrel::host {
namespace {

constexpr std::chrono::milliseconds kPollPeriod{50};
constexpr std::string_view kNotEnoughMemory = "QD11";

std::atomic<bool> is_interrupted = false;

void CatchOneInterrupt() {
  struct sigaction action {};
  action.sa_handler = [](int) { is_interrupted = true; };
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

/// Empty unless the text has both marks.
std::string Between(const std::string& text, std::string_view opening, std::string_view closing) {
  const size_t start = text.find(opening), end = text.find(closing, start);
  return end == text.npos ? "" : text.substr(start + opening.size(), end - start - opening.size());
}

/// Every processor is taken, and Ctrl-C caught, before the first solve starts.
Json Request(const Library& library, std::string_view function, const std::string& argument) {
  library.Call("SetPerformanceMode", {"true"});
  CatchOneInterrupt();
  return library.Ask(function, {argument});
}

std::string DescribeSizing(const Json& entry) {
  std::vector<std::string> players;
  for (const Json& record : List(Member(entry, "autoBuilderProgress"), "records")) {
    std::string text = Text(record, "owner");
    text += Member(record, "bets").is_null() ? fmt::format(" {:.0f}% done", 100 * Number(record, "progress")) : " bets";
    for (const Json& bet : List(record, "bets")) text += " " + std::string(bet.as_string());
    players.push_back(text);
  }
  return fmt::to_string(fmt::join(players, ", "));
}

/// A size as the library writes it, such as "1.5Gb" in units of 1024, after `label`. NaN where there is none.
double SizeAfter(const std::string& text, std::string_view label) {
  constexpr std::string_view kUnits[] = {"b", "Kb", "Mb", "Gb", "Tb", "Pb"};
  constexpr double kUnitStep = 1024;
  const size_t start = text.find(label);
  if (start == text.npos) return std::numeric_limits<double>::quiet_NaN();
  const char* const number_start = text.c_str() + start + label.size();
  char* number_end = nullptr;
  const double number = std::strtod(number_start, &number_end);
  if (number_end == number_start) return std::numeric_limits<double>::quiet_NaN();
  const std::string_view unit(number_end);
  for (size_t i = std::size(kUnits); i-- > 0;) {
    if (unit.starts_with(kUnits[i])) return number * std::pow(kUnitStep, i);
  }
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

std::string ReadKey(const Library& library, const std::filesystem::path& file) {
  std::string text = ReadTextFile(file);
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (file.extension() == ".json" || (start != text.npos && text[start] == '{')) return text;

  const std::string keys = library.Call("ParseHistory", {ToText({{"histories", text}})}).value_or("[]");
  const size_t count = boost::json::parse(keys).as_array().size();
  if (count != 1) throw std::runtime_error(fmt::format("{} has {} hands to solve, not one", file.string(), count));
  return keys.substr(1, keys.size() - 2);  // Cut out of the list, so that its numbers keep every digit.
}

Solve::Solve(const Library& library, const std::string& key, Listener listener)
    : Solve(library, Request(library, "Calculate", key), std::move(listener)) {}

Json Solve::RequestBatch(const Library& library, const std::string& input) {
  return Request(library, "QueueBatch", input);
}

Solve::Solve(const Library& library, Json solution, Listener listener)
    : library_(library), listener_(std::move(listener)), solution_(std::move(solution)) {
  CatchOneInterrupt();
  const Json& entry = solution_.at("historyRecord");
  id_ = Text(entry, "id");
  progress_.Target = Text(entry.at("key"), "targetExploitability");
  progress_.WasSaved = !Member(entry, "fileSize").is_null();
}

Solve::~Solve() {
  try {
    if (progress_.Status != "Finished") library_.Call("Cancel", {id_});
  } catch (const std::exception&) {
    // The solve ends with the process anyway, and the failure that led here is the one to report.
  }
  std::signal(SIGINT, SIG_DFL);
}

Spot Solve::AwaitSpot() {
  RequireTarget();
  while (Member(solution_, "nodes").is_null()) {
    Poll();
    solution_ = library_.Ask("GetSolverStatic", {id_});
  }
  return Spot::Read(solution_);
}

Progress Solve::AwaitSolution() {
  RequireTarget();
  while (progress_.Status != "Finished") Poll();
  return progress_;
}

void Solve::RequireTarget() const {
  if (progress_.Target.empty()) {
    throw std::runtime_error(R"(The key needs a target, such as "targetExploitability": "0.5%", or it never ends)");
  }
}

void Solve::Poll() {
  std::this_thread::sleep_for(kPollPeriod);
  // A solution that is being saved is not thrown away.
  if (is_interrupted && progress_.Status != "Saving") throw Interrupted();

  const Json poll = library_.Ask("Poll");
  for (const Json& entry : List(poll, "history")) {
    if (Text(entry, "id") != id_) continue;
    const std::string status = Text(entry, "clientStatus");
    if (status == "Failed" || status == "Abandoned") Fail(entry);
    progress_.Status = Text(entry, "historyStatus");
    // A queued key that was solved before may stay on disk until it is asked for again.
    if (progress_.Status == "File" && !is_opened_) is_opened_ = library_.Call("QueueHistory", {id_}).has_value();
    progress_.Iterations = Number(entry, "time");
    // The solver measures itself only now and then, so a measure holds for many iterations.
    const double exploitability = Number(entry, "exploitability");
    if (exploitability != progress_.Exploitability && !std::isnan(exploitability)) progress_.MeasuredAt = LastMeasure();
    progress_.Exploitability = exploitability;
    progress_.ExploitabilityRelative = Number(entry, "exploitabilityRelative");
    progress_.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    progress_.Sizing = DescribeSizing(entry);
    progress_.IsSaved = !Member(entry, "fileSize").is_null();
    progress_.PeakMemory = PeakMemory();
    listener_(progress_);
  }
}

double Solve::LastMeasure() const {
  const Json history = library_.Ask("GetExploitabilityHistory", {id_});
  const boost::json::array& records = List(history, "records");
  // A measure taken during an iteration has a time that ends in a half, the first 0.5: it counts as of that iteration.
  return records.empty() ? std::numeric_limits<double>::quiet_NaN() : std::ceil(Number(records.back(), "time"));
}

// An entry has only a code for its failure. The reason is in the report: the service's message, or else the exception.
void Solve::Fail(const Json& entry) const {
  const std::string report = library_.Call("GetReport", {id_}).value_or("");
  std::string reason = Between(report, ", Message = ", " }, Exception = ");
  if (reason.empty()) reason = ReasonOfException(Between(report, ", Exception = ", "\n }]"));
  if (reason.empty()) reason = Text(entry, "historyStatus");
  const std::string code = Text(entry, "errorCode");
  if (code == kNotEnoughMemory) {
    throw MemoryRefused{.Estimate = SizeAfter(reason, "estimateSizeOf: "),
                        .Available = SizeAfter(reason, "availableMemory: "),
                        .TreeEstimate = Number(Member(solution_, "historyRecord"), "memoryRequired")};
  }
  throw std::runtime_error("The solve did not finish: " + InPlayersWords("Calculate", {}, reason) +
                           (code.empty() ? "" : " (" + code + ")"));
}

void AwaitSolves(const Library& library, const Json& reply, const Solve::Listener& listener) {
  std::vector<std::unique_ptr<Solve>> solves;
  if (!Member(reply, "historyRecord").is_null()) solves.push_back(std::make_unique<Solve>(library, reply, listener));
  for (const Json& solution : List(reply, "solvers")) {
    solves.push_back(std::make_unique<Solve>(library, solution, listener));
  }
  for (const std::unique_ptr<Solve>& solve : solves) solve->AwaitSolution();
}

void OpenEntry(const Library& library, const std::string& id, const Solve::Listener& listener) {
  const Json listing = library.Ask("GetHistory");
  const boost::json::array& history = List(listing, "history");
  const auto entry = std::ranges::find_if(
      history, [&](const Json& entry) { return strcasecmp(Text(entry, "id").c_str(), id.c_str()) == 0; });
  if (entry == history.end()) throw std::runtime_error(fmt::format("The session's history has no entry {}", id));
  const std::string status = Text(*entry, "historyStatus");
  if (status == "Finished") return;
  if (status != "File") {
    // An entry that another process solves, or solved without saving, is abandoned here.
    const std::string reason = status == "Abandoned"   ? "none is saved, and no solve of it runs in this process"
                               : status == "Cancelled" ? "its solve was cancelled"
                               : status == "Failed"    ? "its solve failed"
                                                       : "it is " + status;
    throw std::runtime_error(fmt::format("Entry {} has no solution to open: {}", id, reason));
  }
  Solve solve(library, library.Ask("QueueHistory", {id}), listener);
  solve.AwaitSolution();
}

}  // namespace quandrel::host

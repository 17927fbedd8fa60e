/*
 * Turns the native functions of quandrel.h into a table of entries that can be looked up by name
 * and called with UTF-8 texts. A caller finds an entry with `FindExport`, and `Call` lines its
 * texts up with the entry's parameter labels, putting the session in its place. The entry's
 * closure then converts each text to the type that the native signature asks for. The UTF-16 reply
 * comes back as UTF-8, and its buffer is freed here.
 */
#include "host/library/exports.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>
#include <utf8.h>

#include "host/distance.h"
#include "quandrel.h"

namespace quandrel::host {
namespace {

/// An argument that converts to whichever of the three types the function takes.
class NativeArgument {
 public:
  // `wide_` is made from `text_`, so `text_` must stay declared before it. Text that is not valid
  // UTF-8 throws here, before the native call.
  explicit NativeArgument(const Export::Argument& argument)
      : text_(argument.value_or("")), wide_(utf8::utf8to16(text_)), is_null_(!argument) {}

  // The pointer is into `wide_`, so it lasts only as long as this object: in `Describe`, until the
  // native call returns.
  operator const char16_t*() const { return is_null_ ? nullptr : wide_.c_str(); }

  // A left-out argument has the empty text, so it throws here and in the `int32_t` conversion;
  // only a text parameter can be null.
  operator uint8_t() const {
    if (text_ != "true" && text_ != "false") throw std::runtime_error("Expected true or false, not '" + text_ + "'");
    return text_ == "true";
  }

  operator int32_t() const {
    int32_t number = 0;
    const auto [end, error] = std::from_chars(text_.data(), text_.data() + text_.size(), number);
    // The second test refuses trailing characters: "12x" parses as 12 but stops at the x.
    if (error != std::errc() || *end) throw std::runtime_error("Expected a whole number, not '" + text_ + "'");
    return number;
  }

 private:
  std::string text_;
  std::u16string wide_;
  bool is_null_;
};

// The constraint stops compilation when labels and native parameters differ in number. Their order
// is not checked, so a misplaced `session` label would compile and send the session as another
// argument.
template <class... Parameter, class... Name>
requires(sizeof...(Parameter) == sizeof...(Name)) Export
    Describe(std::string_view name, char16_t* (*function)(Parameter...), Name... parameters) {
  return {name, {parameters...}, [function](std::span<const Export::Argument> arguments) {
            // Indexes one argument per native parameter without a bounds check, relying on `Call`
            // to supply that many.
            return [&]<size_t... I>(std::index_sequence<I...>) { return function(NativeArgument(arguments[I])...); }
            (std::index_sequence_for<Parameter...>());
          }};
}

}  // namespace

std::string Export::Call(std::span<const std::string> arguments, const std::string& session) const {
  std::vector<Argument> all;
  auto given = arguments.begin();
  for (const std::string_view parameter : Parameters) {
    // For `Start`, labelled ID, SESSION, [MODE], the single text "7" becomes "7", the session,
    // null. Brackets in a label are not consulted: a missing ID is passed as null too.
    all.push_back(parameter == kSession ? session : given == arguments.end() ? Argument() : *given++);
  }
  // Thrown before the native call, so a surplus argument has no effect in the library.
  if (given != arguments.end()) throw std::runtime_error("Too many arguments for " + Usage());

  // The reply is owned from here, so it is freed even if the conversion below throws.
  const std::unique_ptr<char16_t, decltype(&std::free)> reply(Function(all), std::free);
  if (!reply) throw std::runtime_error("The library ran out of memory");
  return utf8::utf16to8(std::u16string_view(reply.get()));
}

std::string Export::Usage() const {
  std::vector<std::string_view> words{Name};
  std::ranges::remove_copy(Parameters, std::back_inserter(words), kSession);
  return fmt::to_string(fmt::join(words, " "));
}

std::span<const Export> Exports() {
  constexpr std::string_view session = Export::kSession;
// `__VA_OPT__` drops the comma for a function without parameters, such as `Ping`.
#define EXPORT(name, ...) Describe(#name, name __VA_OPT__(, ) __VA_ARGS__)
  // Built once, on the first call, and kept until exit, so spans and references to its entries
  // stay valid.
  static const Export exports[] = {
      EXPORT(Ping),
      EXPORT(GetConfiguration),
      EXPORT(SetPerformanceMode, session, "true|false"),
      EXPORT(ForceSessionsRefresh, session),
      EXPORT(ReportIssue, session, "[ID]", "[ID]", "[TEXT]"),
      EXPORT(BuildStructureTree, "TASK", "true|false", session),
      EXPORT(Calculate, "KEY", session),
      EXPORT(Queue, "KEY", session),
      EXPORT(CalculateHistory, "ID", "CODE", session),
      EXPORT(QueueHistory, "ID", session),
      EXPORT(CalculateBatch, "JSON", session),
      EXPORT(QueueBatch, "JSON", session),
      EXPORT(CalculateExternal, "JSON", session),
      EXPORT(EditStrategy, "JSON", session),
      EXPORT(Start, "ID", session, "[MODE]"),
      EXPORT(Stop, "ID", session),
      EXPORT(UserStart, session, "[MODE]", "[ID]"),
      EXPORT(UserStop, session, "[ID]"),
      EXPORT(Cancel, "ID", session),
      EXPORT(Delete, "ID", session),
      EXPORT(Poll, session, "[SINCE]"),
      EXPORT(GetHistory, session),
      EXPORT(LoadFolder, "ID", session),
      EXPORT(ApplyFolderSettings, "ID", "KEY", session),
      EXPORT(PasteHands, "FOLDER", "HANDS", session),
      EXPORT(GetSolverKey, "ID", session),
      EXPORT(GetSolverStatic, "ID", session),
      EXPORT(GetReport, "ID", session),
      EXPORT(GetExploitabilityHistory, "ID", session),
      EXPORT(GetStructureRanges, "JSON", session),
      EXPORT(GetBuckets, "JSON", session),
      EXPORT(GetAggregatedNodeInfo, "JSON", session),
      EXPORT(GetAggregatedRunoutsInfo, "JSON", session),
      EXPORT(ParseHistory, "JSON", session),
      EXPORT(ParseTournament, "TEXT", session),
      EXPORT(ChooseRanges, "JSON", session),
      EXPORT(EvaluateOutcome, "JSON", session),
      EXPORT(GetAllUserContents, session),
      EXPORT(UpsertUserContent, "NAME", "TYPE", "CONTENT", session),
      EXPORT(DeleteUserContent, "NAME", "TYPE", session),
      EXPORT(GetAllTournaments, session),
      EXPORT(UpsertTournament, "JSON", session),
      EXPORT(DeleteTournament, "ID", session),
      EXPORT(GetBlinds, "ID", session),
      EXPORT(UpsertBlind, "JSON", session),
      EXPORT(DeleteBlind, "NUMBER", session),
      EXPORT(GetAllNetworksAsync),
  };
#undef EXPORT
  return exports;
}

// The match is exact, letter case included; a near name is only suggested in the error, never
// called.
const Export& FindExport(std::string_view name) {
  const auto found = std::ranges::find(Exports(), name, &Export::Name);
  if (found != Exports().end()) return *found;
  std::vector<std::string_view> names;
  for (const Export& function : Exports()) names.push_back(function.Name);
  const std::optional<Near> meant = NearestMeant(name, names);
  throw std::runtime_error(fmt::format("There is no function {}; {}`quandrel call --help` lists them", name,
                                       meant ? fmt::format("did you mean {}? ", meant->Name) : ""));
}

}  // namespace quandrel::host

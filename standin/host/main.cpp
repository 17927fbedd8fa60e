/*
 * Turns a command line into one call of a library function or one shown spot, and the outcome into
 * an exit code. Run declares the options with CLI11, parses, and hands the bound values to Call or
 * Show. Where parsing fails, UnknownWord walks the same words again and may replace CLI11's
 * message with a suggestion, thrown as the same ParseError type. Errors travel as exceptions up to
 * main, which picks the exit code.
 */
#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include "host/commands.h"
#include "host/distance.h"
#include "host/library/exports.h"
#include "host/solve/key_check.h"
#include "host/solve/solve.h"
#include "host/view/text_view.h"

namespace quandrel::host {
namespace {

constexpr int kExitBadUsage = 2;
// The shell's convention for a process ended by a signal: 128 plus its number, so 130 for SIGINT.
constexpr int kExitInterrupted = 128 + SIGINT;

int Complain(std::string reason, int exit_code) {
  std::ranges::replace(reason, '\n', ' ');
  fmt::print(stderr, "quandrel: {}\n", reason);
  return exit_code;
}

std::string Unknown(std::string_view kind, std::string_view word, const std::vector<std::string>& known) {
  const std::optional<Near> nearest = NearestMeant(word, known);
  return fmt::format("unknown {} {}{}", kind, word, nearest ? fmt::format("; did you mean {}?", nearest->Name) : "");
}

/// The options of the command and of those above it, as they are written, but --help, which is never what was meant.
std::vector<std::string> OptionsOf(const CLI::App* command) {
  std::vector<std::string> names;
  // Climbs to the app because its options are accepted after a command too; a null command gives
  // an empty list.
  for (; command; command = command->get_parent()) {
    for (const CLI::Option* option : command->get_options()) {
      for (const std::string& name : option->get_lnames()) {
        if (name != "help") names.push_back("--" + name);
      }
    }
  }
  return names;
}

/// An option that the command does not have, told with the nearest that it has, or else the other command that has
/// that option or one near it.
std::string UnknownOption(const CLI::App& app, const CLI::App* command, const std::string& name) {
  const std::optional<Near> own = NearestMeant(name, OptionsOf(command));
  // The empty filter asks CLI11 for all declared commands; without an argument it would give only
  // those parsed.
  for (const CLI::App* other : app.get_subcommands({})) {
    if (other == command || other->get_name() == "call") continue;
    const std::optional<Near> nearest = NearestMeant(name, OptionsOf(other));
    // Strictly nearer, so a tie, as through the app's options that both lists share, stays with
    // the command at hand. For --combos after solve, show has the exact name and is told.
    if (nearest && (!own || nearest->Distance < own->Distance)) {
      return fmt::format("{} is no option of {}; {} is one of {}", name,
                         command == &app ? std::string("quandrel") : command->get_name(), nearest->Name,
                         other->get_name());
    }
  }
  return Unknown("option", name, OptionsOf(command));
}

/// The first word of the command line that names no command or option, said as a player needs it, with the nearest
/// that it knows. None where every word is known, and CLI11's own words say what is wrong.
std::optional<std::string> UnknownWord(const CLI::App& app, const std::vector<std::string>& words) {
  const CLI::App* command = &app;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") return std::nullopt;
    if (word.starts_with("-") && word.size() > 1) {
      const std::string name = word.substr(0, word.find('='));
      const CLI::Option* option = nullptr;
      for (const CLI::App* owner = command; owner && !option; owner = owner->get_parent()) {
        option = owner->get_option_no_throw(name);
      }
      if (!option && name != "-h" && name != "--help") return UnknownOption(app, command, name);
      // "--node F:c" takes up two words, so the second must not be read as a word of its own;
      // "--node=F:c" is one word, and a flag expects no value.
      if (option && option->get_items_expected_min() > 0 && name == word) ++i;  // Its value.
      continue;
    }
    if (command != &app) continue;  // The command's own argument.
    std::vector<std::string> names;
    const CLI::App* sub = nullptr;
    for (const CLI::App* known : app.get_subcommands({})) {
      names.push_back(known->get_name());
      if (known->get_name() == word) sub = known;
    }
    if (!sub) return Unknown("command", word, names);
    if (sub->get_name() == "call") return std::nullopt;  // All after it is the function's.
    command = sub;
  }
  return std::nullopt;
}

// Binds the command to the caller's options, which CLI11 fills while parsing, so they must outlive
// the parse. The app owns the command returned.
CLI::App& AddSpotCommand(CLI::App& app, const std::string& name, const std::string& purpose, ShowOptions& options) {
  CLI::App& command = *app.add_subcommand(name, purpose);
  command.add_option("FILE", options.File, "A key in JSON, or the history of one hand")->required()->type_name("");
  command.add_flag("--json", options.AsJson, "Print the result alone, as JSON");
  command.add_flag("--strict", options.IsStrict, "Refuse a key with parts that the library would pass over");
  return command;
}

// A prefix command stops parsing at the first word it does not know and keeps the rest for
// remaining(). Turning off the fallthrough inherited from the app leaves a --session written there
// to the function, so the host's own must come before call.
CLI::App& AddCallCommand(CLI::App& app) {
  std::string usage = "Give a function's name and its arguments; the session is filled in. See quandrel.h.";
  for (const Export& function : Exports()) usage += "\n  " + function.Usage();
  return *app.add_subcommand("call", "Call a function of the library, and print its reply")
              ->prefix_command()
              ->fallthrough(false)
              ->footer(usage);
}

int Run(int argc, char** argv) {
  CLI::App app("Solves heads-up postflop poker.", "quandrel");
  // An option of the host, such as --session, may come after the command too. The commands take it on when added.
  app.fallthrough();
  std::optional<std::string> session;
  app.add_option("--session", session, "Needed only for a service with other users or data than the default")
      ->envname("QUANDREL_SESSION")
      ->type_name("ID");
  ShowOptions options;
  AddSpotCommand(app, "solve", "Solve a spot, save it, and print its first decision", options)
      .add_option("--flops", options.Flops, "Solve it on each of these flops instead, such as Ks7d2c,Th9h8h")
      ->type_name("CARDS");
  CLI::App& show = AddSpotCommand(app, "show", "Print any node of a spot, solving it first if need be", options);
  show.add_option("--node", options.Node, "The node's code, such as F:c:500b")->type_name("CODE");
  show.add_option("--runouts", options.Runouts, "The turn and the river, such as AhKd")->type_name("CARDS");
  show.add_flag("--combos", options.WithCombos, "Add a line for each pocket of the player to act");
  show.add_flag("--by-runout", options.ByRunout, "Add a line for each card that the node deals");
  const CLI::App& call = AddCallCommand(app);

  try {
    app.require_subcommand(1)->parse(argc, argv);
  } catch (const CLI::Success& help) {
    // CLI11 raises a request for help as Success, which derives from ParseError and so must be
    // caught first. exit prints the help and returns 0.
    return app.exit(help);
  } catch (const CLI::ParseError&) {
    if (const std::optional<std::string> unknown = UnknownWord(app, {argv + 1, argv + argc})) {
      throw CLI::ParseError(*unknown, kExitBadUsage);
    }
    // Keeps CLI11's own message where no word is unknown, such as for a missing FILE.
    throw;
  }

  // An App converts to true once it has been parsed, so this tells whether call was the command
  // given.
  if (call) {
    const std::vector<std::string> words = call.remaining();
    // CLI11 accepts call without words, so the name is required here, before a Library is made.
    if (words.empty()) throw CLI::RequiredError("The function's name");
    Call(Library(session), words.front(), {words.begin() + 1, words.end()});
  } else {
    Show(Library(session), options);
  }
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace quandrel::host

int main(int argc, char** argv) {
  using namespace quandrel::host;
  try {
    return Run(argc, argv);
  } catch (const CLI::ParseError& error) {
    const std::string reason = error.what();
    // A suggestion from Unknown already ends in "?", so the pointer to --help follows it as a new
    // sentence; other messages get a semicolon.
    return Complain(reason + (reason.ends_with('?') ? " See --help" : "; try --help"), kExitBadUsage);
  } catch (const Interrupted&) {
    return Complain("Cancelled", kExitInterrupted);
  } catch (const ServiceRefused&) {
    // Nothing is printed, as the reason is already on the error stream.
    return EXIT_FAILURE;
  } catch (const KeyRefused&) {
    return EXIT_FAILURE;
  } catch (const MemoryRefused& refusal) {
    return Complain(RefusalText(refusal), EXIT_FAILURE);
  } catch (const std::exception& error) {
    // Handled last, since ParseError derives from std::exception too and would otherwise end with
    // EXIT_FAILURE instead of 2.
    return Complain(error.what(), EXIT_FAILURE);
  }
}

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include "host/commands.h"
#include "host/library/exports.h"
#include "host/solve/key_check.h"
#include "host/solve/solve.h"
#include "host/view/text_view.h"

namespace quandrel::host {
namespace {

constexpr int kExitBadUsage = 2;
constexpr int kExitInterrupted = 128 + SIGINT;

int Complain(std::string reason, int exit_code) {
  std::ranges::replace(reason, '\n', ' ');
  fmt::print(stderr, "quandrel: {}\n", reason);
  return exit_code;
}

CLI::App& AddSpotCommand(CLI::App& app, const std::string& name, const std::string& purpose, ShowOptions& options) {
  CLI::App& command = *app.add_subcommand(name, purpose);
  command.add_option("FILE", options.File, "A key in JSON, or the history of one hand")->required()->type_name("");
  command.add_flag("--json", options.AsJson, "Print the result alone, as JSON");
  command.add_flag("--strict", options.IsStrict, "Refuse a key with parts that the library would pass over");
  return command;
}

CLI::App& AddCallCommand(CLI::App& app) {
  std::string usage = "Give a function's name and its arguments; the session is filled in. See quandrel.h.";
  for (const Export& function : Exports()) usage += "\n  " + function.Usage();
  return *app.add_subcommand("call", "Call a function of the library, and print its reply")
              ->prefix_command()
              ->footer(usage);
}

int Run(int argc, char** argv) {
  CLI::App app("Solves heads-up postflop poker.", "quandrel");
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
    return app.exit(help);
  }

  if (call) {
    const std::vector<std::string> words = call.remaining();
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
    return Complain(std::string(error.what()) + "; try --help", kExitBadUsage);
  } catch (const Interrupted&) {
    return Complain("Cancelled", kExitInterrupted);
  } catch (const ServiceRefused&) {
    return EXIT_FAILURE;
  } catch (const KeyRefused&) {
    return EXIT_FAILURE;
  } catch (const MemoryRefused& refusal) {
    return Complain(RefusalText(refusal), EXIT_FAILURE);
  } catch (const std::exception& error) {
    return Complain(error.what(), EXIT_FAILURE);
  }
}

#include "host/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "host/library/exports.h"
#include "host/view/json_view.h"
#include "host/view/text_view.h"

namespace quandrel::host {
namespace {

void Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) == EOF) {
    throw std::system_error(errno, std::generic_category(), "Cannot write the output");
  }
}

/// Output whose last line, on a terminal, shows the progress until something is written over it.
class Screen {
 public:
  explicit Screen(const Terminal& terminal) : terminal_(terminal) {}
  ~Screen() {
    std::fputs(Erasure().c_str(), stdout);
    std::fflush(stdout);
  }

  // The line is cut at the edge, since one that has wrapped cannot be written over.
  void ShowProgress(const Progress& progress) const {
    if (terminal_.IsLive) Write("\x1b[?7l" + ProgressText(terminal_, progress) + "\x1b[?7h");
  }

  void Write(const std::string& text) const { Print(Erasure() + text); }

 private:
  std::string Erasure() const { return terminal_.IsLive ? "\r\x1b[K" : ""; }

  const Terminal& terminal_;
};

void ShowJson(const Library& library, const ShowOptions& options) {
  Solve solve(library, options.File, [](const Progress&) {});
  const Spot spot = solve.AwaitSpot();
  const Place place = Place::Find(spot, options.Node, options.Runouts);
  const Progress progress = solve.AwaitSolution();
  Print(ToText(ResultJson(solve.Id(), progress, spot, place, NodeResult::Ask(library, solve.Id(), place))) + '\n');
}

void ShowText(const Library& library, const ShowOptions& options) {
  const Terminal terminal = Terminal::Detect();
  const Screen screen(terminal);
  Solve solve(library, options.File, [&](const Progress& progress) { screen.ShowProgress(progress); });
  const Spot spot = solve.AwaitSpot();
  const Place place = Place::Find(spot, options.Node, options.Runouts);
  screen.Write(SpotText(terminal, spot));
  screen.Write(ProgressText(terminal, solve.AwaitSolution()) + '\n');
  screen.Write(NodeText(terminal, spot, place, NodeResult::Ask(library, solve.Id(), place)));
}

}  // namespace

void Show(const Library& library, const ShowOptions& options) {
  options.AsJson ? ShowJson(library, options) : ShowText(library, options);
}

void Call(const Library& library, const std::string& name, const std::vector<std::string>& arguments) {
  // Functions such as Delete know no entry until something has loaded the session's history.
  if (std::ranges::count(FindExport(name).Parameters, Export::kSession)) library.Call("Poll");
  const std::optional<std::string> content = library.Call(name, arguments);
  if (content) Print(content->ends_with('\n') ? *content : *content + '\n');
}

}  // namespace quandrel::host

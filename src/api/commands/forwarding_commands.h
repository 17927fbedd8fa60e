/*
 * Small commands that each pass their input on to one call of the internal API client and return
 * its reply unchanged. They hold the client and their inputs by reference, but for a flag, so they
 * must be executed while the caller's objects still live. The session's id goes along with each
 * call.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/api/choose_ranges.h"
#include "domain/api/solver_tree.h"
#include "domain/user/session.h"
#include "remote/internal_api_client.h"
#include "static/work/solver_work.h"

// Commands whose work is all done by the internal API. They answer none when its reply has no content.
namespace quandrel {

struct BuildStructureTreeCommand {
  static constexpr std::string_view kName = "BuildStructureTreeCommand";

  const QuandrelInternalApiClient& Client;
  const SolverWork& Work;  ///< With the caller's session.
  bool FlopOnly;

  const SolverWork& Subject() const { return Work; }
  std::optional<SolverTreeDto> Execute() const {
    // value() throws when the work carries no session, before anything is sent.
    return Client.BuildTree(Work.ToDto(), FlopOnly, Work.Session().value().Id);
  }
};

struct ChooseRangesCommand {
  static constexpr std::string_view kName = "ChooseRangesCommand";

  const QuandrelInternalApiClient& Client;
  const quandrel::Session& Session;
  const std::optional<ChooseRangesApi::Input>& Input;

  // An empty input is passed on as it is, not refused here.
  std::optional<ChooseRangesApi::Result> Execute() const { return Client.ChooseRanges(Input, Session.Id); }
};

struct ParseTournamentCommand {
  static constexpr std::string_view kName = "ParseTournamentCommand";

  const QuandrelInternalApiClient& Client;
  const quandrel::Session& Session;
  const std::optional<std::string>& Text;

  std::optional<TournamentDto> Execute() const { return Client.ParseTournament(Text, Session.Id); }
};

}  // namespace quandrel

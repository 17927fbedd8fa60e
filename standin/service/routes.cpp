#include "service/routes.h"

#include "Proto/Domain.pb.h"
#include "domain/settings/settings.h"
#include "domain/task/dto_mapping.h"
#include "domain/user/poker_network.h"
#include "service/hands/choose_ranges.h"
#include "service/hands/parse_histories.h"
#include "service/hands/parse_tournament.h"
#include "service/node_info/get_aggregated_node_info.h"
#include "service/router.h"
#include "service/store/user_store.h"
#include "service/tree/tree_operations.h"

namespace quandrel {
namespace {

void AddUnwrappedRoutes(Router& router) {
  router.Add("POST", "GetSession", {[](const Request& r) { return HttpAnswer{.Body = ToJsonText(r.Caller())}; }});

  // The service treats all rooms alike.
  const std::string networks = ToJsonText(std::vector<PokerNetworkDto>{{0, "Any network", "Any"}});
  router.Add("GET", "GetAllNetworks",
             {.Run = [=](const Request&) { return HttpAnswer{.Body = networks}; }, .IsPublic = true});
}

template <class List, class... Arguments>
WrappedJson Listed(List list, UserStore& store, const Arguments&... arguments) {
  WrappedJson reply;
  (store.*list)(arguments..., reply.Text);
  return reply;
}

void AddUserDataRoutes(Router& router, UserStore& store) {
  router.Get("GetAllUserContents",
             [&](const Request& r) { return Listed(&UserStore::ListContents, store, r.UserId()); });
  router.Post("UpsertUserContent", [&](const Request& r) {
    store.UpsertContent(r.UserId(), r.Text("name"), r.Text("contentType"), r.Body<std::string>());
  });
  router.Post("DeleteUserContent",
              [&](const Request& r) { store.DeleteContent(r.UserId(), r.Text("name"), r.Text("contentType")); });

  router.Get("GetAllHistoryItems",
             [&](const Request& r) { return Listed(&UserStore::ListHistoryItems, store, r.UserId()); });
  router.Get("GetHistoryItemsByParent", [&](const Request& r) {
    return Listed(&UserStore::ListHistoryItemsByParent, store, r.UserId(), r.Id("parentId"));
  });
  router.Post("UpsertHistoryItem",
              [&](const Request& r) { store.UpsertHistoryItem(r.UserId(), r.Body<HistoryItemDto>()); });

  router.Get("GetAllTournaments",
             [&](const Request& r) { return Listed(&UserStore::ListTournaments, store, r.UserId()); });
  router.Post("UpsertTournament",
              [&](const Request& r) { return store.UpsertTournament(r.UserId(), r.Body<TournamentDto>()); });
  router.Post("DeleteTournament", [&](const Request& r) { store.DeleteTournament(r.UserId(), r.Id("id")); });

  router.Get("GetBlinds",
             [&](const Request& r) { return Listed(&UserStore::ListBlinds, store, r.UserId(), r.Id("tournamentId")); });
  router.Post("UpsertBlind",
              [&](const Request& r) { return store.UpsertBlind(r.UserId(), r.Body<BlindStructureTournamentDto>()); });
  router.Post("DeleteBlind", [&](const Request& r) { store.DeleteBlind(r.UserId(), r.Integer("id")); });
}

void AddHandRoutes(Router& router) {
  router.Post("ParseHistories", [](const Request& r) { return ParseHistories(r.Body<HistoriesWithMetaDto>()); });
  router.Post("ParseTournament", [](const Request& r) { return ParseTournament(r.Body<std::string>()); });
  router.Post("ChooseRanges",
              [](const Request& r) { return ToServiceJson(ChooseRanges(r.Body<ChooseRangesApi::Input>())); });
}

void AddTreeRoutes(Router& router) {
  router.Post("BuildTree", [](const Request& r) {
    const TreeExtent extent = r.Flag("flopOnly") ? TreeExtent::FlopOnly : TreeExtent::Whole;
    return BuildTree(ToSolverTask(r.Body<SolverTaskDto>()), extent, QuandrelSettings());
  });
  router.Post("GetStaticBuilders", [](const Request& r) {
    std::vector<SolverTask> tasks;
    for (const SolverTaskDto& task : r.Body<std::vector<SolverTaskDto>>()) tasks.push_back(ToSolverTask(task));
    return GetStaticBuilders(tasks, QuandrelSettings());
  });
  router.Post("GetStatic",
              [](const Request& r) { return GetStatic(ToSolverTask(r.Body<SolverTaskDto>()), QuandrelSettings()); });
}

void AddSolutionRoutes(Router& router) {
  router.Post("GetAggregatedNodeInfo", [](const Request& r) {
    AccessorCacheDto cache;
    if (!cache.ParseFromString(r.RawBody())) throw ArgumentException("The body is no AccessorCacheDto");
    const Runouts runouts = Runouts::Parse(r.FindText("runouts"));
    return GetAggregatedNodeInfo(NodeExtract::Read(cache, r.Integer("nodeIndex"), runouts, QuandrelSettings()));
  });
}

}  // namespace

void AddRoutes(Router& router, UserStore& store) {
  AddUnwrappedRoutes(router);
  AddUserDataRoutes(router, store);
  AddHandRoutes(router);
  AddTreeRoutes(router);
  AddSolutionRoutes(router);
}

}  // namespace quandrel

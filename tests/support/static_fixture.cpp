/*
 * Builds the static data in process: the service's tree functions produce the reply, the mapping
 * functions turn it into a builder, and CfrStatic::Build makes the result from that.
 */
#include "support/static_fixture.h"

#include "Proto/Domain.pb.h"
#include "remote/builder_dto_mapping.h"
#include "service/tree/tree_operations.h"
#include "static/street/street_locator.h"
#include "support/sample_work.h"

namespace quandrel {

std::shared_ptr<const CfrStatic> BuildStatic(const SolverTask& task, StaticOptions options) {
  // The options go in before the first use, because the work, the builder reply and the factory
  // all take these settings.
  QuandrelSettings settings = QuandrelSettings::Default();
  settings.SuitSymmetry = options.SuitSymmetry;
  settings.ThreadLimit = {options.Threads};
  const auto work = SolverWork::CreateDefault(task, std::nullopt, settings);

  const CfrStaticBuilderDtoArray reply = GetStaticBuilders({&task, 1}, settings);
  auto builder = std::make_shared<CfrStaticBuilder>(ToCfrStaticBuilder(reply.cfrstaticbuilder(0), work));
  builder->PocketsDecoder = std::make_shared<PocketsDecoder>(ToPocketsDecoder(reply.cfrstaticbuilder(0)));
  builder->StreetLocatorLite = std::make_shared<StreetLocatorLite>(work);
  // Task and settings are captured by value, so the factory does not depend on this call's locals.
  // The builder arrives as `self`: capturing its shared_ptr in a function it owns would keep it
  // alive for good.
  builder->CfrStaticFactory = [task, settings](std::shared_ptr<const CfrStaticBuilder> self,
                                               const ControlToken& token) {
    auto streets = StreetLocator::Run(*self->StreetLocatorLite, nullptr, token);
    return std::make_shared<const CfrStatic>(self, streets, ToCfrCalculatorBuilder(GetStatic(task, settings)));
  };
  return CfrStatic::Build(builder);
}

SolverTask SmallBettingTask(const std::string& flop, const std::string& ip_range, const std::string& oop_range) {
  SolverTask task = SampleTask(flop, ip_range, oop_range);
  task.Rules = {{.State = RuleState::Bet, .Actions = {"50%"}}, {.State = RuleState::Raise, .Actions = {"allin"}}};
  return task;
}

}  // namespace quandrel

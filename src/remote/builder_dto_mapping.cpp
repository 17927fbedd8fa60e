/*
 * Converts the internal API's protobuf messages into static data, from the bottom up: small
 * functions each turn one message into one value, and the list and pair helpers apply them to
 * repeated fields and to both owners. The functions after the anonymous namespace are the entry
 * points, for the pockets, for the tree with its values, and for the calculators of the streets.
 * Sub-messages that must be there are read through `QD_REQUIRED`, and a street's phase is handed
 * down from the top instead of being taken from its messages.
 */
#include "remote/builder_dto_mapping.h"

#include <cmath>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "Proto/Domain.pb.h"
#include "remote/schema_enums.h"
#include "static/program/program_validation.h"
#include "static/tree/structure_statistics.h"

/// The sub-message `field` of `dto`, which must be present.
#define QD_REQUIRED(dto, field) Required((dto).has_##field(), (dto).field())

namespace quandrel {
namespace {

// Protobuf returns a default instance for a sub-message that is not set, so without this check a
// missing one would pass for a message with empty lists and zeros. The failure names the message's
// type, not the field. The result refers into the parent message, which must outlive it.
template <class Message>
const Message& Required(bool is_present, const Message& message) {
  if (!is_present) Preconditions::ThrowFailure("value is null", message.GetTypeName());
  return message;
}

/// The phase that a street's messages name must exist, but it is their position that counts.
void CheckPhase(PhaseDto phase) { ToEnum<Phase>(phase); }

// Goes by the field's presence, since reading an unset owner would give the enumeration's default
// and not the lack of an owner.
template <class Message>
std::optional<Owner> OwnerOf(const Message& dto) {
  return dto.has_owner() ? std::optional(ToEnum<Owner>(dto.owner())) : std::nullopt;
}

std::vector<int> ToList(const google::protobuf::RepeatedField<int32_t>& items) { return {items.begin(), items.end()}; }

template <class Item, class Convert>
auto ToList(const google::protobuf::RepeatedPtrField<Item>& items, Convert convert) {
  std::vector<std::invoke_result_t<Convert, const Item&>> list;
  list.reserve(items.size());
  for (const Item& item : items) list.push_back(convert(item));
  return list;
}

/// For a pair of messages.
template <class Message, class Convert>
auto ToPair(const Message& dto, Convert convert) {
  // Both sides must be present: a pair with `ip` set but not `oop` raises.
  return MakePair(
      [&](Owner owner) { return convert(owner == Owner::IP ? QD_REQUIRED(dto, ip) : QD_REQUIRED(dto, oop)); });
}

/// For a pair of lists.
template <class Message, class Convert>
auto ToLists(const Message& dto, Convert convert) {
  // Repeated fields carry no presence, so a side that was not sent becomes an empty list here,
  // where `ToPair` would raise.
  return MakePair([&](Owner owner) { return ToList(owner == Owner::IP ? dto.ip() : dto.oop(), convert); });
}

template <class Message>
Pair<float> ToFloats(const Message& dto) {
  return {static_cast<float>(dto.ip()), static_cast<float>(dto.oop())};
}

PocketsDecoder::StarterGroup ToStarterGroup(const StarterDataDto& dto) {
  return {HandClass::TryParse(dto.name()), ToList(dto.pocketindices())};
}

// Absence is told in two ways: the owner has a presence flag, while an empty `createdwith` counts
// as none.
StructureMeta ToStructureMeta(const StructureNodeDto& dto) {
  return {.Index = dto.index(),
          .Children = ToList(dto.children()),
          .Phase = ToEnum<Phase>(dto.phase()),
          .Owner = OwnerOf(dto),
          .Type = ToEnum<StructureType>(dto.type()),
          .ParentType = ToEnum<StructureType>(dto.parenttype()),
          .Code = dto.code(),
          .ActionCode = dto.actioncode(),
          .Bets = Pair<double>::FromValues(std::span(dto.bets().data(), dto.bets().size())),
          .CreatedWith = dto.createdwith().empty() ? std::nullopt : std::optional(dto.createdwith())};
}

RangeTreeBuilder ToRangeTree(const RangeTreeDto& dto) {
  const auto to_node = [](const RangeNodeDto& node) {
    return RangeTreeBuilder::Node{node.index(), ToList(node.metas()), ToList(node.children())};
  };
  return {ToList(dto.nodes(), to_node), dto.nodescount(), ToEnum<Owner>(dto.owner())};
}

std::shared_ptr<const StructureTree> ToStructureTree(const StructureTreeDto& dto,
                                                     std::shared_ptr<const SolverWork> work) {
  return std::make_shared<StructureTree>(std::move(work), ToList(dto.nodes(), ToStructureMeta),
                                         ToPair(QD_REQUIRED(dto, rangetries), ToRangeTree));
}

// A scale other than zero is used as it stands. On zero the larger win value takes its place: with
// 55 for IP and 60 for OOP the scale is 60. Only then is `evswin` required. `fmax` passes over a
// single NaN, so only two of them give NaN, which the caller's finiteness check refuses.
double ExploitabilityScaleOf(const CfrStaticBuilderDto& dto) {
  if (dto.exploitabilityscale() != 0) return dto.exploitabilityscale();
  const Pair<float> win = ToFloats(QD_REQUIRED(dto, evswin));
  return std::fmax(win.IP, win.OOP);
}

MultiplyBuilder ToMultiplyBuilder(const MultiplyBuilderDto& dto) {
  return {ToList(dto.operations(), [](const MultiplyBuilderDtoOperationDto& item) -> MultiplyBuilder::Operation {
    return {item.source(), ToList(item.targets()), item.node(), static_cast<uint8_t>(item.offset())};
  })};
}

AddUpBuilder ToAddUpBuilder(const AddUpBuilderDto& dto) {
  return {ToList(dto.operations(), [](const AddUpBuilderDtoOperationDto& item) -> AddUpBuilder::Operation {
    return {ToList(item.sources()), item.target(), item.node(), item.ishero()};
  })};
}

EvaluateLeavesBuilder::BasicInstruction ToBasicInstruction(const ConfrontationMetaDto& dto) {
  return {dto.source(), dto.target(), dto.ev()};
}

// The inner values go by position: win, lose, tie.
EvaluateLeavesBuilder::ExtraInstruction ToExtraInstruction(const ConfrontationMetaExtendedDto& dto) {
  return {dto.source(), dto.target(), {dto.deltawinev(), dto.deltaloseev(), dto.tieev()}};
}

EvaluateLeavesBuilder::Operation ToLeavesOperation(const EvaluateLeavesBuilderDtoOperationDto& dto) {
  EvaluateLeavesBuilder::Operation operation{.InstructionsBasic = ToList(dto.instructionsbasic(), ToBasicInstruction),
                                             .Owner = ToEnum<Owner>(dto.owner()),
                                             .IsConfrontation = dto.isconfrontation()};
  // Extra instructions sent with an operation that is no confrontation are dropped, and its list
  // stays empty.
  if (operation.IsConfrontation) operation.InstructionsExtra = ToList(dto.instructionsextra(), ToExtraInstruction);
  return operation;
}

// Both operations must be sent, even one without instructions; what a street may leave out is the
// whole pair for both owners.
EvaluateLeavesBuilder ToEvaluateLeavesBuilder(const EvaluateLeavesBuilderDto& dto) {
  return {ToLeavesOperation(QD_REQUIRED(dto, confrontationoperation)),
          ToLeavesOperation(QD_REQUIRED(dto, staticoperation))};
}

// `phase` comes from the street's position by way of `ToStorageBuilder`, so all containers of a
// street agree on it even if their messages name another phase.
StreetContainerMeta ToStreetContainer(const StreetContainerDto& dto, Phase phase) {
  CheckPhase(dto.phase());
  StreetContainerMeta container{.Phase = phase,
                                .Owner = OwnerOf(dto),
                                .StaticSet = ToList(dto.staticset()),
                                .ConfrontationSet = ToList(dto.confrontationset()),
                                .DrawSet = ToList(dto.drawset()),
                                .RootSet = ToList(dto.rootset())};
  container.Storage.reserve(dto.storage_size());
  // `emplace` keeps the first value of a key and would drop a second one silently: after (7, 0)
  // and (7, 3), 7 would still map to 0. So a repeated key raises.
  for (const EntryDto& entry : dto.storage()) {
    Preconditions::IsTrue(container.Storage.emplace(entry.key(), entry.value()).second, "duplicate Storage key");
  }
  return container;
}

StreetCalculatorStorageBuilder ToStorageBuilder(const StreetCalculatorStorageBuilderDto& dto, Phase phase) {
  CheckPhase(dto.phase());
  const auto to_container = [&](const StreetContainerDto& container) { return ToStreetContainer(container, phase); };
  return {.CumulativeContainers = ToPair(QD_REQUIRED(dto, cumulativecontainers), to_container),
          .CounterfactualContainer = to_container(QD_REQUIRED(dto, counterfactualcontainer)),
          .Phase = phase};
}

/// A street may leave out a pair that has nothing to do on it: without it there are no operations of that kind.
template <class Message, class Convert, class Builder>
Pair<Builder> ToPairOrNone(bool is_present, const Message& dto, Convert convert, Pair<Builder> none) {
  // Presence is tested for the pair as a whole. Once it is there, `ToPair` demands both owners, so
  // half a pair raises and is not filled up from `none`.
  return is_present ? ToPair(dto, convert) : none;
}

StreetCalculatorBuilder ToStreetCalculatorBuilder(const StreetCalculatorBuilderDto& dto, Phase phase) {
  CheckPhase(dto.phase());
  const auto no_leaves = MakePair([](Owner owner) {
    return EvaluateLeavesBuilder{.ConfrontationOperation = {.Owner = owner, .IsConfrontation = true},
                                 .StaticOperation = {.Owner = owner}};
  });
  return {.Phase = phase,
          .Storage = ToStorageBuilder(QD_REQUIRED(dto, storage), phase),
          .Multiply = ToPairOrNone(dto.has_multiply(), dto.multiply(), ToMultiplyBuilder, Pair<MultiplyBuilder>()),
          .EvaluateLeaves =
              ToPairOrNone(dto.has_evaluateleaves(), dto.evaluateleaves(), ToEvaluateLeavesBuilder, no_leaves),
          .AddUp = ToPairOrNone(dto.has_addup(), dto.addup(), ToAddUpBuilder, Pair<AddUpBuilder>())};
}

}  // namespace

PocketsDecoder ToPocketsDecoder(const CfrStaticBuilderDto& builder) {
  const PocketsDecoderDto& dto = QD_REQUIRED(builder, pocketsdecoder);
  PocketsDecoder decoder{.Pockets = ToLists(QD_REQUIRED(dto, pockets), PokerPockets::ParsePocket),
                         .StartersMapping = ToLists(QD_REQUIRED(dto, startersmapping), ToStarterGroup)};
  // Runs once both lists are filled, so a decoder that fails the check never reaches the caller.
  decoder.Validate();
  return decoder;
}

// The tree has to be built first: the shifts are validated against it, and the size is estimated
// from its statistics.
CfrStaticBuilder ToCfrStaticBuilder(const CfrStaticBuilderDto& dto, std::shared_ptr<const SolverWork> work) {
  CfrStaticBuilder builder{
      .StructureTree = ToStructureTree(QD_REQUIRED(dto, structuretree), std::move(work)),
      .ExploitabilityScale = Preconditions::Finite(ExploitabilityScaleOf(dto), "ExploitabilityScale"),
      .StructureEvs = {ToLists(QD_REQUIRED(dto, structureevs), ToFloats<Pair_Float>)}};
  ValidateShifts(builder.StructureEvs, builder.Tree());
  builder.SizeOf = GetStatistics(builder.Tree()).EstimateMemoryRequired();
  // These three pairs are optional, and an absent one leaves the builder's member as it was.
  // `evswin` can be absent only beside a scale other than zero, since `ExploitabilityScaleOf` has
  // otherwise raised already.
  if (dto.has_evsbase()) builder.EvsBase = ToFloats(dto.evsbase());
  if (dto.has_evswin()) builder.EvsWin = ToFloats(dto.evswin());
  if (dto.has_evspre()) builder.EvsPre = ToFloats(dto.evspre());
  return builder;
}

CfrCalculatorBuilder ToCfrCalculatorBuilder(const CfrStaticDto& reply) {
  const auto& streets = QD_REQUIRED(reply, calculatorbuilder).builders();
  // Must come before the indexing below, which would read past the end of a shorter list. A longer
  // list is accepted.
  Preconditions::AtLeast<size_t>(streets.size(), kPostflopPhases.size(), "Builders.Count");
  // Each phase takes the message at its `PostflopIndex` and passes itself down, so the order of
  // the streets in the reply decides which calculator serves which phase.
  return {
      MakePhaseContainer([&](Phase phase) { return ToStreetCalculatorBuilder(streets[PostflopIndex(phase)], phase); })};
}

}  // namespace quandrel

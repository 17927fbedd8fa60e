/*
 * Renders the fixed data of a solution as text, with the nodes first and the history records and
 * per-player lists after them.
 */
#include "domain/api/solver_static.h"

#include "domain/json/dto.h"
#include "utilities/text/multiline.h"

namespace quandrel {

std::string SolverStaticDto::ToStringMultilined(std::string_view indent) const {
  // The title shows the entry's id, or empty brackets without a history record; the test must come
  // before the dereference, which is undefined on an empty optional. The order is set by this
  // chain, not by the declaration, where both records precede the nodes.
  return MultilineHelper("SolverStaticDto[" + (HistoryRecord ? HistoryRecord->Id.ToString() : "") + "]", indent)
      .AppendItems(Nodes, "  ")
      .Append(HistoryRecord, "HistoryRecord")
      .Append(ParentHistoryRecord, "ParentHistoryRecord")
      .AppendOnOneLine(IPPockets, "IPPockets")
      .AppendOnOneLine(OOPPockets, "OOPPockets")
      .Append(IPStarters, "IPStarters")
      .Append(OOPStarters, "OOPStarters")
      .AppendOnOneLine(IPWeights, "IPWeights")
      .AppendOnOneLine(OOPWeights, "OOPWeights")
      .Append(IPEvPre, "IPEvPre")
      .Append(OOPEvPre, "OOPEvPre")
      .Append(IPEvFlop, "IPEvFlop")
      .Append(OOPEvFlop, "OOPEvFlop")
      .AppendOnOneLine(IPShifts, "IPShifts")
      .AppendOnOneLine(OOPShifts, "OOPShifts")
      .Append(EffectivePrizePool, "EffectivePrizePool")
      .ToString();
}

}  // namespace quandrel

#pragma once

#include <string>
#include <string_view>

#include "engine/activity/cfr_viewer.h"
#include "engine/storage/solution_meta.h"

class MetaDto;

namespace quandrel {

struct CompoundTaskKey;

inline constexpr char kFormatVersion[] = "1.7.0";

/// The user whose solution this is, or -1.
int IdUserOf(const SolverWork& work);

/// The e-mail address of that user, which outlives the internal API's database; empty for none.
std::string UserEmailOf(const SolverWork& work);

/// For a compact, normalised and compressed payload, the only kind that is written.
MetaDto BuildHeader(const CfrViewer::Data& solution, const CompoundTaskKey& key, const std::string& name,
                    DateTime created);

/// Whether the payload can be read: it is of version 1.6 or 1.7, and in full precision.
bool IsSupportedFile(const MetaDto& header);

/// With `sums_only`, the exploitability keeps its sums alone, as a listing holds it.
SolutionMeta ToSolutionMeta(const MetaDto& header, std::filesystem::path path, uint64_t file_size,
                            bool sums_only = false);

/// Reads a header's `CompoundKeyJson`.
CompoundTaskKey ParseStoredKey(std::string_view json);

}  // namespace quandrel

#pragma once

#include <span>

#include "domain/api/solver_tree.h"
#include "domain/task/solver_task.h"

class CfrStaticBuilderDtoArray;
class CfrStaticDto;

// The three views of a task's betting tree. They number its nodes alike, and refuse what `BettingTree::Build` does.
namespace quandrel {

enum class TreeExtent { Whole, FlopOnly };

/// The tree as a host shows it. `TreeSize` and `MemoryRequired` are those of the whole tree, whatever its extent.
SolverTreeDto BuildTree(const SolverTask& task, TreeExtent extent, const QuandrelSettings& settings);

/// For each task, the tree as the solver walks it, with its range trees, its pockets and the offsets of its EVs.
CfrStaticBuilderDtoArray GetStaticBuilders(std::span<const SolverTask> tasks, const QuandrelSettings& settings);

/// The programs that calculate each street of the tree.
CfrStaticDto GetStatic(const SolverTask& task, const QuandrelSettings& settings);

}  // namespace quandrel

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/library/library.h"

namespace quandrel::host {

struct ShowOptions {
  std::filesystem::path File;
  std::string Node = "F";
  std::string Runouts;
  bool AsJson = false;
  bool IsStrict = false;  ///< The key's oversights are errors.
  bool WithCombos = false;
  bool ByRunout = false;
  std::optional<std::string> Flops;  ///< To solve the key on each of these in its place.
};

/// Solves the file's spot, or loads its solution, and prints a node; or the roots of a batch.
void Show(const Library& library, const ShowOptions& options);

/// Prints the content of the function's reply.
void Call(const Library& library, const std::string& name, const std::vector<std::string>& arguments);

}  // namespace quandrel::host

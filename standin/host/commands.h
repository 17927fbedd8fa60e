#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/library/library.h"

namespace quandrel::host {

struct ShowOptions {
  std::filesystem::path File;
  std::string Node = "F";
  std::string Runouts;
  bool AsJson = false;
};

/// Solves the file's spot, or loads its solution, and prints a node.
void Show(const Library& library, const ShowOptions& options);

/// Prints the content of the function's reply.
void Call(const Library& library, const std::string& name, const std::vector<std::string>& arguments);

}  // namespace quandrel::host

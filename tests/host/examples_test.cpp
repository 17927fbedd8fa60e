/*
 * Solves the example spots twice through the host's command line, and runs the C and Python
 * example programs against a live service. The spot tests come from the folder's listing, so a new
 * example file gets a test without a change here. The program tests share a fixture that owns a
 * workstation and, once StartService has run, a service in it.
 */
#include <gmock/gmock.h>

#include "host/workstation.h"
#include "source_folder.h"
#include "support/sanitizers.h"

namespace quandrel::harness {
namespace {

namespace fs = std::filesystem;
using testing::ContainsRegex;
using testing::FieldsAre;
using testing::HasSubstr;

const fs::path kExamples = QUANDREL_SOURCE_FOLDER "/examples";

std::vector<std::string> SpotFiles() {
  std::vector<std::string> names;
  for (const fs::path& file : fs::directory_iterator(kExamples)) {
    if (file.extension() == ".json" || file.extension() == ".txt") names.push_back(file.filename());
  }
  return names;
}

class ExampleSpot : public testing::TestWithParam<std::string> {};

TEST_P(ExampleSpot, IsSolvedAndFoundAgain) {
  if (kIsSanitized && GetParam() == "three_bet_pot.json") GTEST_SKIP() << "Takes minutes under a sanitizer";
  const Workstation station;
  const std::vector<std::string> command{"solve", kExamples / GetParam()};
  // One declaration initializes its variables from left to right, so `first` solves and `second`
  // finds the saved solution.
  const Outcome first = station.RunQuandrel(command), second = station.RunQuandrel(command);
  // A solve that ends at its target was measured at its last iteration, so the line says no earlier one.
  const std::string solved =
      "\nSolved  iteration [0-9]+, exploitability [^ (]+ \\(target [^\n]* s, peak memory [0-9]+ MB\n";
  // Asserted, not expected, because the last check cuts `first.Output` at the blank line before
  // Node, and `substr` throws for a place that was not found.
  ASSERT_THAT(first, FieldsAre(0, ContainsRegex(solved + "Entry   [-0-9a-f]+\n\nNode "), ""));
  EXPECT_THAT(second, FieldsAre(0, ContainsRegex("from disk, peak memory [0-9]+ MB\nEntry   [-0-9a-f]+\n\nNode "), ""));
  EXPECT_THAT(second.Output, testing::EndsWith(first.Output.substr(first.Output.find("\n\nNode"))));
}

// A test is named by the file's stem, so two examples that differ only in extension, as a.json and
// a.txt, would clash: the names must be unique.
INSTANTIATE_TEST_SUITE_P(All, ExampleSpot, testing::ValuesIn(SpotFiles()),
                         [](const auto& info) { return fs::path(info.param).stem().string(); });

/// Programs that call the library themselves, beside a running service.
class ExampleProgram : public testing::Test {
 protected:
  std::string StartService() {
    const std::string ready =
        service_.emplace(station_, std::vector<std::string>{station_.Service(), "--port", station_.Port()})
            .AwaitOutput("\n");
    // Skips the two characters `["` and takes the 36 behind them, which the programs get as an
    // argument.
    return ready.substr(ready.find("[\"") + 2, 36);
  }

  Outcome Shell(const std::string& script) const { return station_.Run({"/bin/sh", "-ec", script}); }

  Workstation station_;
  // Declared after `station_`, so it is destroyed first, while the station still exists.
  std::optional<Workstation::Program> service_;
};

TEST_F(ExampleProgram, InCBuildsAgainstAnInstallationWhoseHostRunsToo) {
  // The host's binaries are removed before the installation, so the `bin/quandrel` of the later
  // commands is the installed one.
  ASSERT_THAT(Shell("rm bin/quandrel*; " QUANDREL_CMAKE " --install '" QUANDREL_BUILD_FOLDER "' --prefix \"$PWD\""),
              FieldsAre(0, testing::_, ""));
  EXPECT_THAT(Shell("ldd bin/quandrel"),
              FieldsAre(0, HasSubstr("libquandrel.so => " + station_.Folder().string()), ""));
  EXPECT_THAT(station_.RunQuandrel({"call", "GetHistory"}), FieldsAre(0, "{\"history\":[]}\n", ""));

  // Empty output is expected, so a single warning under -Wall -Wextra fails the test. The rpath
  // lets bin/solve find the installed library at run time.
  ASSERT_THAT(Shell("export PKG_CONFIG_PATH=\"$PWD/" QUANDREL_LIBRARY_FOLDER "/pkgconfig\"; " QUANDREL_C_COMPILER
                    " -Wall -Wextra '" QUANDREL_SOURCE_FOLDER "/examples/solve.c' -o bin/solve"
                    " $(pkg-config --cflags --libs quandrel) -Wl,-rpath,$(pkg-config --variable=libdir quandrel)"),
              FieldsAre(0, "", ""));
  EXPECT_THAT(Shell("bin/solve " + StartService()),
              FieldsAre(0, ContainsRegex("^OOP's EV is [1-9][0-9]{2}\\.[0-9]\n$"), ""));
}

TEST_F(ExampleProgram, InPythonReadsAStrategy) {
  if (kIsSanitized) GTEST_SKIP() << "An ordinary Python cannot load a sanitized library";
  // Copied so that it lies beside the address file.
  fs::copy_file("/usr/bin/python3", station_.Folder() / "bin/python3");
  const Outcome outcome = station_.Run(
      {"bin/python3", kExamples / "solve.py", QUANDREL_LIBRARY, StartService(), kExamples / "locked_strategy.json"});
  EXPECT_THAT(outcome, FieldsAre(0,
                                 testing::AllOf(ContainsRegex("AA +EV +[0-9.]+  checks   0%"),
                                                ContainsRegex("AKo +EV +[0-9.]+  checks 100%")),
                                 ""));
}

}  // namespace
}  // namespace quandrel::harness

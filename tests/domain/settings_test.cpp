/*
 * Checks how settings are put together from configuration values, local files and facts about the
 * host. Bound feeds named values straight into the binder, while the ClientSettings fixture writes
 * real files into temporary folders and calls ForClient, which adjusts the settings to the
 * machine. The last test reads the application's own files from the working directory. Expected
 * settings are mostly compared as whole objects, so a member that changes unexpectedly fails too.
 */
#include "domain/settings/settings.h"

#include <cstdlib>
#include <fstream>

#include <gmock/gmock.h>

#include "domain/json/json.h"
#include "domain/settings/configuration.h"
#include "domain/settings/host_environment.h"
#include "support/temporary_folder.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using namespace std::chrono_literals;

// Puts each name under the "Quandrel:" section, so that cases can list bare names; the cache path
// is passed on as given.
QuandrelSettings Bound(const JsonMap<std::string>& values, const std::optional<std::string>& cache_path = {}) {
  Configuration configuration;
  for (const auto& [name, value] : values) configuration.Set("Quandrel:" + name, value);
  return QuandrelSettings::FromConfiguration(configuration, cache_path);
}

// An empty number leaves the default in place, and names match in any letter case. Numbers and
// flags may have blanks around them, but a string keeps its blanks.
TEST(Settings, BindsEachKindOfValueAndKeepsTheOtherDefaults) {
  EXPECT_EQ(Bound({{"StructureSizeOfLimit", ""}}), QuandrelSettings::Default());
  EXPECT_EQ(Bound({{"trainlimit", "90s"},
                   {"ThreadLimit", " +6 "},
                   {"InternalApiUrl", " x "},
                   {"StructureSizeOfLimit", "0"},
                   {"IsBackend", " false "},
                   {"ExternalConfigsEnabled", "TRUE"}}),
            (QuandrelSettings{.TrainLimit = 90s,
                              .ThreadLimit = {6},
                              .InternalApiUrl = " x ",
                              .StructureSizeOfLimit = 0,
                              .IsBackend = false,
                              .ExternalConfigsEnabled = true}));
}

// The failure must quote the refused text. 2147483648 is 2^31, one more than a 32-bit int holds,
// and "90" lacks the unit that "90s" has.
TEST(Settings, RefusesAValueThatDoesNotParse) {
  const JsonMap<std::string> cases = {
      {"IsBackend", "yes"}, {"TrainLimit", "90"}, {"AllSolversLimit", "2147483648"}, {"StructureSizeOfLimit", "-1"}};
  for (const auto& setting : cases) EXPECT_THAT([&] { Bound({setting}); }, FailsWith(setting.second));
}

// A base path wins over the cache path and its trailing slash is not doubled. An empty base
// without a cache path gives a relative path.
TEST(Settings, DerivesStoragePathsFromTheBase) {
  EXPECT_EQ(Bound({{"BaseStoragePath", "/data/"}}, "/cache").RangesStoragePath, "/data/Ranges");
  EXPECT_EQ(Bound({{"BaseStoragePath", ""}}).StoragePath, "Storage");

  // A path given for one folder moves only that folder; the others still derive from the cache
  // path.
  const QuandrelSettings settings = Bound({{"StoragePath", "/own"}}, "/cache");
  EXPECT_EQ(settings.StoragePath, "/own");
  EXPECT_EQ(settings.TablesPath, "/cache/Tables");
  EXPECT_THAT(settings.ToString(),
              testing::StartsWith("QuandrelSettings{TrainLimit=2.00min, StoragePath=/own, "
                                  "RangesStoragePath=/cache/Ranges, ThreadLimit=ThreadLimit { Limit = 0 }, "));
}

// The folders are declared before Host because its initializer calls Path() on them, and members
// are initialized in order of declaration.
struct ClientSettings : testing::Test {
  QuandrelSettings WithLocalFile(std::string_view text) {
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before ForClient reads it. Each call overwrites the previous text.
    std::ofstream(Host.WorkingDirectory / QuandrelSettings::kLocalSettingsFile) << text;
    return QuandrelSettings().ForClient(Host);
  }

  TemporaryFolder Working, Executable;
  HostEnvironment Host{10, Working.Path(), Executable.Path(), "/home/ann"};
};

// The given solver limit of 99 gives way to 4, while the given address stays. Ten processors less
// a reserve of 2 leave 8 threads.
TEST_F(ClientSettings, ForceTheLibrarysOwnValues) {
  const QuandrelSettings given{.InternalApiUrl = "given", .AllSolversLimit = 99, .AllowExceptionsReporting = true};
  EXPECT_EQ(given.ForClient(Host),
            (QuandrelSettings{.StoragePath = "/home/ann/Library/Application Support/Quandrel/storage",
                              .ThreadLimit = {8},
                              .OsThreadReserve = 2,
                              .InternalApiUrl = "given",
                              .AllSolversLimit = 4,
                              .IsBackend = false}));
}

// Without a file, 8 processors keep 2 in reserve and use 6. A file's limit of 4 on 10 processors
// raises the reserve to 6, but 12 exceeds the machine and falls back to 8 and 2. The last row
// shows that a byte order mark is accepted and that a reserve of 0 is kept.
TEST_F(ClientSettings, FitThreadsToTheMachineAndTheLocalFile) {
  const struct {
    int Processors;
    const char* File;
    int Limit, Reserve;
  } cases[] = {{8, "{}", 6, 2},
               {1, "{}", 0, 1},
               {10, R"({"Quandrel":{"ThreadLimit":4}})", 4, 6},
               {10, R"({"quandrel:threadlimit":"12"})", 8, 2},
               {10, "\xEF\xBB\xBF{\"Quandrel\":{\"ThreadLimit\":0,\"OsThreadReserve\":0}}", 8, 0}};
  for (const auto& row : cases) {
    Host.ProcessorCount = row.Processors;
    const QuandrelSettings settings = WithLocalFile(row.File);
    EXPECT_EQ(settings.ThreadLimit.Limit, row.Limit) << row.File;
    EXPECT_EQ(settings.OsThreadReserve, row.Reserve) << row.File;
  }
}

// The file's RecentHistoryLimit of 1 is passed over and stays 10, and the unrelated section does
// no harm.
TEST_F(ClientSettings, TakeOnlyTheirFourKeysFromASoundLocalFile) {
  const QuandrelSettings settings = WithLocalFile(
      R"({"Quandrel":{"SuitSymmetry":false,"AllowExceptionsReporting":true,"RecentHistoryLimit":1},"Other":[1]})");
  EXPECT_FALSE(settings.SuitSymmetry);
  EXPECT_TRUE(settings.AllowExceptionsReporting);
  EXPECT_EQ(settings.RecentHistoryLimit, 10);
  // An empty file, broken JSON, a list at the top and a fractional thread count must each throw,
  // not fall back to defaults.
  for (const char* text : {"", "{", "[]", R"({"Quandrel:ThreadLimit":1.5})"}) {
    EXPECT_THROW(WithLocalFile(text), Failure) << text;
  }
}

// The address file's text is used whole, including its line break, and a given address still wins
// while that file exists.
TEST_F(ClientSettings, PreferAGivenAddressToTheFileAndTheFileToTheBuiltInOne) {
  EXPECT_THAT(QuandrelSettings().ForClient(Host).InternalApiUrl.value(), testing::StartsWith("http"));
  std::ofstream(Host.ExecutableDirectory / QuandrelSettings::kAddressFile) << "from file\n";
  EXPECT_EQ(QuandrelSettings().ForClient(Host).InternalApiUrl, "from file\n");
  EXPECT_EQ(QuandrelSettings{.InternalApiUrl = "given"}.ForClient(Host).InternalApiUrl, "given");
}

// In a child process, because the files are those of the working directory and are read only once.
TEST(AppSettingsDeathTest, ALaterFileWins) {
  const TemporaryFolder folder;
  std::ofstream(folder.Path() / "appsettings.json") << R"({"Quandrel":{"AllSolversLimit":7,"TrainLimit":"5s"}})";
  std::ofstream(folder.Path() / "appsettings.Test.json") << R"({"Quandrel":{"TrainLimit":"9s"}})";
  // Files merge key by key: the second replaces TrainLimit with 9s, and AllSolversLimit stays 7
  // because only the first names it.
  const auto is_as_written = [&] {
    std::filesystem::current_path(folder.Path());
    return QuandrelSettings::FromAppSettings() == QuandrelSettings{.TrainLimit = 9s, .AllSolversLimit = 7};
  };
  // The change of working directory happens in the child, so the other tests keep theirs. The exit
  // code carries the comparison back to the parent.
  EXPECT_EXIT(std::_Exit(is_as_written() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quandrel

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utilities/concurrency/thread_limit.h"
#include "utilities/record.h"
#include "utilities/time/duration.h"

namespace quandrel {

class Configuration;
struct HostEnvironment;

/// Every tunable value of the library, with its default. A member's key is "Quandrel:" and its name.
struct QuandrelSettings {
  /// An optional JSON file in the working directory; see `ForClient`.
  static constexpr std::string_view kLocalSettingsFile = "F3B4D6ED-DFF6-4C86-8E99-947C5E33F452";

  /// An optional file next to the host's executable that holds the address of the internal API.
  static constexpr std::string_view kAddressFile = "C93622C9-11B9-42D3-AF3D-E8E8D5C87D1C";

  Duration TrainLimit = std::chrono::minutes(2);
  std::optional<std::string> StoragePath;
  std::optional<std::string> RangesStoragePath;
  std::optional<std::string> TablesPath;
  quandrel::ThreadLimit ThreadLimit;
  int OsThreadReserve = 0;  ///< Processors left to the rest of the machine.
  std::optional<std::string> InternalApiUrl;
  int ActiveSolversLimit = 1;  ///< Solvers that run at once.
  int AllSolversLimit = 10;    ///< Solvers kept in memory.
  int RecentHistoryLimit = 10;
  Duration SolutionStopTimeout = std::chrono::minutes(1);
  Duration SolutionCancelTimeout = std::chrono::minutes(2);
  std::optional<std::string> UserServiceApiUrl;
  int StructureTreeSizeLimit = 500'000;
  std::optional<uint64_t> StructureSizeOfLimit;  ///< In bytes.
  bool IsBackend = true;
  int BackendStructureTreeCacheSize = 1000;
  bool IsStableCalculationEngine = false;
  Duration MemoryCheckPeriod = std::chrono::seconds(1);
  bool IsAboveNormalPriority = true;
  Duration SessionsInvalidationCheckPeriod = std::chrono::seconds(30);
  Duration ClientSessionsInvalidationCheckPeriod = std::chrono::seconds(10);
  Duration ClientSessionsInvalidationDuration = std::chrono::hours(1);
  std::optional<std::string> PokerParserApiUrl;
  int MaxPlayersOnTable = 10;
  int MaxPlayersOnTournament = 2500;
  bool ExternalConfigsEnabled = false;
  bool SuitSymmetry = true;
  bool AllowExceptionsReporting = false;  ///< Whether an answer to an unexpected failure shows its text.

  static const QuandrelSettings& Default();

  /// Storage paths without a key of their own lie under "Quandrel:BaseStoragePath", or else under `cache_path`.
  /// A value that does not parse is a failure.
  static QuandrelSettings FromConfiguration(const Configuration& configuration,
                                            const std::optional<std::string>& cache_path = std::nullopt);

  /// From the appsettings files of the working directory, which are read once; a failure is remembered too.
  static const QuandrelSettings& FromAppSettings();

  /// The library's own settings: these, fitted to the machine, the address file and the local settings file. That
  /// file may lower `ThreadLimit` and set `OsThreadReserve`, `SuitSymmetry` and `AllowExceptionsReporting`.
  QuandrelSettings ForClient() const;
  QuandrelSettings ForClient(const HostEnvironment& host) const;

  /// The address file's content, untrimmed.
  static std::optional<std::string> ReadInternalApiUrlFile(const HostEnvironment& host);

  std::string ToString() const;

  bool operator==(const QuandrelSettings&) const = default;
  BOOST_DESCRIBE_CLASS(QuandrelSettings, (),
                       (TrainLimit, StoragePath, RangesStoragePath, TablesPath, ThreadLimit, OsThreadReserve,
                        InternalApiUrl, ActiveSolversLimit, AllSolversLimit, RecentHistoryLimit, SolutionStopTimeout,
                        SolutionCancelTimeout, UserServiceApiUrl, StructureTreeSizeLimit, StructureSizeOfLimit,
                        IsBackend, BackendStructureTreeCacheSize, IsStableCalculationEngine, MemoryCheckPeriod,
                        IsAboveNormalPriority, SessionsInvalidationCheckPeriod, ClientSessionsInvalidationCheckPeriod,
                        ClientSessionsInvalidationDuration, PokerParserApiUrl, MaxPlayersOnTable,
                        MaxPlayersOnTournament, ExternalConfigsEnabled, SuitSymmetry, AllowExceptionsReporting),
                       (), ())
};

}  // namespace quandrel

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "utilities/record.h"
#include "utilities/time/date_time.h"

namespace quandrel {

class Exploitability;

/// What is known of a stored solution without loading it: its header, and where the file was found.
struct SolutionMeta {
  std::string Version;
  std::string Intro;
  std::string Name;  ///< Whatever the header says, so never part of a path.
  std::string CompoundKeyJson;
  int Time = 0;  ///< The iterations that the solve took.
  bool Compact = false;
  bool Normalized = false;
  bool HalfPrecision = false;
  bool Compressed = false;
  std::optional<DateTime> Created;
  uint64_t MemoryRequired = 0;
  int TreeSize = 0;
  std::shared_ptr<const quandrel::Exploitability> Exploitability;  ///< May be null.
  int64_t FileSize = 0;
  int IdUser = 0;         ///< Numbered by the internal API's database, so it names the owner only with `UserEmail`.
  std::string UserEmail;  ///< The owner's; empty in files written before they named one. It takes no part in text.

  std::filesystem::path Path;  ///< It takes no part in equality or text.

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

  bool operator==(const SolutionMeta& other) const;
  BOOST_DESCRIBE_CLASS(SolutionMeta, (),
                       (Version, Intro, Name, CompoundKeyJson, Time, Compact, Normalized, HalfPrecision, Compressed,
                        Created, MemoryRequired, TreeSize, Exploitability, FileSize, IdUser),
                       (), ())
};

}  // namespace quandrel

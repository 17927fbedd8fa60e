/*
 * Builds the library's settings in layers: defaults, then configured values, then, for a client,
 * limits fitted to the machine and a local file's overrides. `Bind` joins the layers: it looks up
 * a member's key and lets the `Parse` overload for the member's type replace the value. A key that
 * is not found leaves the earlier layer's value, so the order of the steps decides which one wins.
 */
#include "domain/settings/settings.h"

#include <algorithm>
#include <concepts>
#include <filesystem>

#include "domain/settings/configuration.h"
#include "domain/settings/host_environment.h"
#include "utilities/failure.h"
#include "utilities/lazy.h"
#include "utilities/text/strings.h"

namespace quandrel {
namespace {

constexpr double kSolverShareOfProcessors = 0.8;
constexpr int kClientSolversLimit = 4;
constexpr const char* kStorageUnderHome = "/Library/Application Support/Quandrel/storage";

// An empty text is stored as a present, empty string, not as absent.
void Parse(const std::string& text, std::optional<std::string>& value) { value = text; }
void Parse(const std::string& text, Duration& value) { value = ParseDuration(text); }

// bool is also an integral type; being a plain function makes this overload win over the template
// below.
void Parse(const std::string& text, bool& value) {
  const std::optional<bool> flag = ParseBool(text);
  if (!flag) throw ArgumentException("Could not parse bool from " + text);
  value = *flag;
}

template <std::integral T>
void Parse(const std::string& text, T& value) {
  const std::optional<T> number = ParseInteger<T>(text);
  if (!number) throw ArgumentException("Could not parse integer from " + text);
  value = *number;
}

void Parse(const std::string& text, ThreadLimit& value) { Parse(text, value.Limit); }

// An empty text clears the value, which lets a configuration remove a limit set earlier.
void Parse(const std::string& text, std::optional<uint64_t>& value) {
  value.reset();
  if (!text.empty()) Parse(text, value.emplace());
}

/// Replaces `value` if the configuration has the setting `name`.
template <class T>
void Bind(const Configuration& configuration, std::string_view name, T& value) {
  const std::string key = "Quandrel:" + std::string(name);
  try {
    if (const auto text = configuration.Find(key)) Parse(*text, value);
  } catch (Failure& failure) {
    // The same failure travels on, now naming the setting that caused it.
    failure.WithData(key, "Setting");
    throw;
  }
}

QuandrelSettings ReadAppSettings() {
  Configuration configuration;
  // Later files win, and the relative names resolve against the working directory.
  for (const char* file : {"appsettings.json", "appsettings.Development.json", "appsettings.Test.json"}) {
    configuration.AddJsonFile(file);
  }
  return QuandrelSettings::FromConfiguration(configuration);
}

}  // namespace

const QuandrelSettings& QuandrelSettings::Default() {
  // Allocated once and not destroyed, so the reference stays valid even while other statics are
  // torn down at exit.
  static const auto& settings = *new QuandrelSettings();
  return settings;
}

QuandrelSettings QuandrelSettings::FromConfiguration(const Configuration& configuration,
                                                     const std::optional<std::string>& cache_path) {
  QuandrelSettings settings;
  std::optional<std::string> base = cache_path;
  // The configured base replaces `cache_path`. A base of "/c" gives "/c/Storage", "/c/Ranges" and
  // "/c/Tables".
  Bind(configuration, "BaseStoragePath", base);
  if (base) {
    const std::filesystem::path folder = *base;
    settings.StoragePath = folder / "Storage";
    settings.RangesStoragePath = folder / "Ranges";
    settings.TablesPath = folder / "Tables";
  }
  // Runs after the derived paths are set, so a path with its own key overrides the one under the
  // base.
  ForEachMember(settings, [&](std::string_view name, auto& member) { Bind(configuration, name, member); });
  return settings;
}

const QuandrelSettings& QuandrelSettings::FromAppSettings() {
  static const auto& settings = *new Lazy<QuandrelSettings>(ReadAppSettings);
  return settings.Value();
}

QuandrelSettings QuandrelSettings::ForClient() const { return ForClient(HostEnvironment::Current()); }

QuandrelSettings QuandrelSettings::ForClient(const HostEnvironment& host) const {
  Configuration local;
  local.AddJsonFile(host.WorkingDirectory / kLocalSettingsFile);

  // The cast rounds down: 8 processors give 6.4, hence a limit of 6.
  const quandrel::ThreadLimit machine_limit{static_cast<int>(host.ProcessorCount * kSolverShareOfProcessors)};
  quandrel::ThreadLimit local_limit;
  Bind(local, "ThreadLimit", local_limit);

  QuandrelSettings client = *this;
  client.ThreadLimit = ThreadLimit::Combine(ThreadLimit::Combine(ThreadLimit, machine_limit), local_limit);
  // With 8 processors and a combined limit of 6, at least 2 are reserved. The floor of 0 keeps a
  // negative limit from raising the reserve above the processor count.
  client.OsThreadReserve = std::max(OsThreadReserve, host.ProcessorCount - std::max(client.ThreadLimit.Limit, 0));
  client.IsBackend = false;
  client.AllSolversLimit = kClientSolversLimit;
  client.AllowExceptionsReporting = false;
  // These follow the computed values, so the local file has the last word on them.
  Bind(local, "OsThreadReserve", client.OsThreadReserve);
  Bind(local, "SuitSymmetry", client.SuitSymmetry);
  Bind(local, "AllowExceptionsReporting", client.AllowExceptionsReporting);
  if (!InternalApiUrl) client.InternalApiUrl = ReadInternalApiUrlFile(host).value_or(QUANDREL_ENDPOINT);
  if (!StoragePath) client.StoragePath = host.Home + kStorageUnderHome;
  return client;
}

std::optional<std::string> QuandrelSettings::ReadInternalApiUrlFile(const HostEnvironment& host) {
  return ReadTextFileIfExists(host.ExecutableDirectory / kAddressFile);
}

std::string QuandrelSettings::ToString() const {
  ToStringHelper text("QuandrelSettings");
  ForEachMember(*this, [&](std::string_view name, const auto& member) {
    // `TablesPath` still takes part in ==, so settings with equal texts can be unequal.
    if (name != "TablesPath") text.AddNamed(name, member);
  });
  return text.ToString();
}

}  // namespace quandrel

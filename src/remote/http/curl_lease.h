#pragma once

#include <stop_token>

namespace quandrel {

/// The right to use libcurl, which the first lease initialises.
///
/// The TLS library frees its global state in an exit handler, and a transfer that went on after that would crash the
/// host. So the process's exit first asks every holder to stop, and waits briefly until all leases are given back.
class CurlLease {
 public:
  /// Raises `OperationCanceledException` once the process is exiting.
  CurlLease();
  ~CurlLease();  // NOLINT(bugprone-exception-escape): only a broken program fails to lock a mutex.

  CurlLease(const CurlLease&) = delete;
  CurlLease& operator=(const CurlLease&) = delete;

  /// Is requested when the process exits.
  std::stop_token Exiting() const;
};

}  // namespace quandrel

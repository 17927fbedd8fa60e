#pragma once

#include <memory>
#include <string>

#include "domain/user/session.h"
#include "support/temporary_folder.h"

namespace quandrel {

class Service;

/// The real service inside the test's process, on a free port, with two users and no data.
/// A process that loads libquandrel.so must start `quandrel-service` instead.
class LocalService {
 public:
  LocalService();
  ~LocalService();

  /// The value for the setting `InternalApiUrl`.
  std::string Address() const;

  /// `user` is 0 or 1.
  const Session& SessionOf(int user = 0) const;

  const std::filesystem::path& DataFolder() const { return folder_.Path(); }

  /// Stops the service and starts it again with the same address and data.
  void Restart();

 private:
  void Start(int port);

  TemporaryFolder folder_;
  std::unique_ptr<Service> service_;
};

}  // namespace quandrel

/*
 * Runs the service inside the test's process over folder_, which outlives each service_, so a
 * restart finds the earlier data.
 */
#include "support/local_service.h"

#include "service/service.h"

namespace quandrel {

LocalService::LocalService() { Start(0); }

LocalService::~LocalService() = default;

std::string LocalService::Address() const { return service_->Address(); }

const Session& LocalService::SessionOf(int user) const { return service_->Sessions().at(user); }

void LocalService::Restart() {
  // Read before the reset, because Address() asks service_. Text that ends in ":8123" yields port
  // 8123.
  const std::string address = Address();
  service_.reset();
  Start(std::stoi(address.substr(address.rfind(':') + 1)));
}

void LocalService::Start(int port) {
  service_ = std::make_unique<Service>(ServiceOptions{port, folder_.Path(), {"ada@example.com", "ben@example.com"}});
}

}  // namespace quandrel

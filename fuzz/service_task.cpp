// A task as a request body of the service, read and grown into its tree. The first byte picks the tree's extent.
#include "support/in_process_service.h"
#include "support/service_answer.h"

using namespace quandrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const InProcessService service;
  if (size == 0) return 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  RequireNoInternalError(service.Answer("BuildTree", body, {{"flopOnly", data[0] % 2 ? "True" : "False"}}));
  return 0;
}

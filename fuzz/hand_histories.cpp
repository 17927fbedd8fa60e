// Any text as the hand histories of a request to the service, read into keys.
#include "domain/json/dto.h"
#include "domain/user/histories_with_meta.h"
#include "support/fuzz_input.h"
#include "support/in_process_service.h"
#include "support/service_answer.h"

using namespace quandrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const InProcessService service;
  const HistoriesWithMetaDto request{.Histories = std::string(AsText(data, size))};
  RequireNoInternalError(service.Answer("ParseHistories", ToJsonText(request)));
  return 0;
}

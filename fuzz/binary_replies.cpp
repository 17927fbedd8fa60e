// The two binary replies of the internal API, turned into static data and run through one iteration. The first byte
// picks the reply that the rest stands for; the other is the service's own.
#include "domain/task/solver_task_dto.h"
#include "remote/backend_api_client.h"
#include "remote/internal_api_client.h"
#include "solver/cfr_solver.h"
#include "solver/key_builder.h"
#include "support/fuzz_input.h"
#include "support/in_process_service.h"
#include "support/saved_spot.h"
#include "utilities/concurrency/qd_task.h"

using namespace quandrel;

namespace {

// An even first byte replaces the first of these, an odd one the second.
constexpr std::string_view kOperations[] = {"GetStaticBuilders", "GetStatic"};

// A small spot with the service's real replies to it. Members are initialised in order, which
// matters: the work needs the service and the key, and the replies need the service and the work.
struct Spot {
  std::shared_ptr<InProcessService> Service = std::make_shared<InProcessService>();
  CompoundTaskKey Key = SmallSpotKey();
  std::shared_ptr<const SolverWork> Work = SolverWork::Create(
      *Key.Task, Service->Caller(), std::make_shared<QdTask>(ThreadLimit{1}), QuandrelSettings::Default());
  std::map<std::string, HttpResponse> Replies = {
      {"GetStaticBuilders", Reply(ToJsonText(std::vector{Work->ToDto()}), "GetStaticBuilders")},
      {"GetStatic", Reply(ToJsonText(Work->ToDto()), "GetStatic")}};

  HttpResponse Reply(std::string request, const std::string& operation) const {
    const HttpAnswer answer = Service->Answer(operation, std::move(request));
    return {answer.Status, BinaryContent(answer.Body)};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once, on the first input, and shared by later ones. Each input changes its own copy of
  // the replies, so nothing carries over to the next.
  static const Spot spot;
  // Without a first byte there is nothing to pick a reply by.
  if (size == 0) return 0;
  std::map<std::string, HttpResponse> replies = spot.Replies;
  // Just the bytes change. The status stays as the service gave it, so the altered reply still
  // arrives under the original status.
  replies[std::string(kOperations[data[0] % 2])].Content.Bytes = AsText(data + 1, size - 1);

  const auto transport = std::make_shared<SubstitutingTransport>(spot.Service, std::move(replies));
  const BackendApiClient backend(
      std::make_shared<QuandrelInternalApiClient>("http://service", transport, Clock::System()));
  // Fetching, building and iterating all happen inside this call, so a refusal at any of these
  // steps reaches AllowingRefusal.
  AllowingRefusal([&] {
    const KeyBuilder builder{backend.GetStaticBuilder(spot.Work), SolverClarification::Create(spot.Key, spot.Work)};
    builder.CreateSolver()->IterateSlices();
  });
  return 0;
}

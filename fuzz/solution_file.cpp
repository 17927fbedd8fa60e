// Any bytes as a solution file that the storage finds in its folder, loaded against the static data of its spot.
#include "support/fuzz_input.h"
#include "support/saved_spot.h"

using namespace quandrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SavedSpot& spot = SavedSpot::Get();
  AllowingRefusal([&] { spot.Load(std::string(AsText(data, size))); });
  return 0;
}

#include "static/content/content_set.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

#include <fmt/core.h>

#include "utilities/preconditions.h"

namespace quandrel {
namespace {

constexpr std::align_val_t kCacheLine{kRowAlignment * sizeof(float)};
constexpr size_t kLargeBlockBytes = 128 << 10;

// Mapped pages come zeroed and are not left behind in the host's heap.
std::shared_ptr<float[]> MapFloats(size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  madvise(block, bytes, MADV_HUGEPAGE);  // Only a hint: it spares page faults and TLB misses where it is granted.
  return {static_cast<float*>(block), [bytes](float* floats) { munmap(floats, bytes); }};
}

}  // namespace

std::shared_ptr<float[]> AllocateFloats(size_t count) {
  if (count * sizeof(float) >= kLargeBlockBytes) return MapFloats(count * sizeof(float));
  return {new (kCacheLine) float[count](), [](float* floats) { operator delete[](floats, kCacheLine); }};
}

void ContentSet::Reshape(int size) { size_ = Preconditions::AtMost(size, capacity_, "value"); }

void ContentSet::Reset() { std::fill_n(data_.get(), FloatsFor(count_, size_), 0.0f); }

std::string ContentSet::ToString() const { return fmt::format("ContentSet{{{}*{}}}", count_, size_); }

}  // namespace quandrel

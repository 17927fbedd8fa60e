/*
 * Lets the first to ask for a key compute its answer outside the lock, while later ones wait on
 * the same completion.
 */
#include "engine/history/command_cache.h"

namespace quandrel {

CommandCache::Value CommandCache::GetOrAdd(int64_t revision, const Key& key, FunctionRef<Value()> make) {
  std::unique_lock lock(mutex_);
  if (std::exchange(revision_, revision) != revision) answers_.clear();
  const auto [place, is_new] = answers_.try_emplace(key);
  const Completion<Value> answer = place->second;
  lock.unlock();

  if (is_new) {
    try {
      answer.TrySetResult(make());
    } catch (...) {
      // Comes before the waiters are woken, so that one who asks again computes anew instead of
      // meeting the old failure.
      Forget(key, answer);
      answer.TrySetException(std::current_exception());
    }
  }
  return answer.Get();
}

void CommandCache::Forget(const Key& key, const Completion<Value>& answer) {
  const std::lock_guard lock(mutex_);
  const auto place = answers_.find(key);
  // After a clear, the key may hold another caller's newer answer, which must stay.
  if (place != answers_.end() && place->second.DoneToken() == answer.DoneToken()) answers_.erase(place);
}

void CommandCache::Clear() {
  const std::lock_guard lock(mutex_);
  answers_.clear();
}

}  // namespace quandrel

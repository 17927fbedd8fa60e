#include "static/work/qd_task_provider.h"

#include "utilities/concurrency/qd_task.h"

namespace quandrel {

std::shared_ptr<const QdTask> QdTaskProvider::CreateQdTask() const {
  // A copy shares the mode.
  return std::make_shared<QdTask>([provider = *this] { return provider.CurrentThreadLimit(); });
}

}  // namespace quandrel

#pragma once

#include "data/use_cases.h"
#include "platform/runtime/scheduler.h"

#include <chrono>
#include <memory>

namespace pebbla::shell {

// The start-up purge of the Trash: starts the purge of notes trashed more than 30 days ago and returns
// at once. The purge has its own time limit and log line and never holds start-up back.
class StartupTrashPurge {
  public:
    static constexpr std::chrono::seconds kLimit{10};

    StartupTrashPurge(std::shared_ptr<data::TrashPurgeUseCase> purge, runtime::Scheduler& scheduler,
                      std::chrono::milliseconds limit = kLimit)
        : purge_(std::move(purge)), scheduler_(scheduler), limit_(limit) {}

    void run() { purge_->runAtStartup(scheduler_, limit_); }

  private:
    std::shared_ptr<data::TrashPurgeUseCase> purge_;
    runtime::Scheduler& scheduler_;
    std::chrono::milliseconds limit_;
};

}  // namespace pebbla::shell

#include "shell/service_modules.h"

namespace pebbla::shell {

// The delivered build keeps the system's keychain, clipboard and launcher, has no seed and holds no
// activity of its own.
void registerDeveloperReplacements(ServiceRegistry&) {}

QCoro::Task<bool> plantDeveloperSeed(ServiceRegistry&) {
    co_return false;
}

void beginDeveloperKeepAwake(ServiceRegistry&) {}

}  // namespace pebbla::shell

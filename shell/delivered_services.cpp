#include "shell/service_modules.h"

namespace pebbla::shell {

// The delivered build keeps the system's keychain, clipboard and launcher.
void registerDeveloperReplacements(ServiceRegistry&) {}

}  // namespace pebbla::shell

#pragma once

namespace pebbla::shell {

class ServiceRegistry;

// The rows of start-up and the app root that the program's wiring does not have yet, each registered only
// when it is missing: the scheduler, the settings store and state holder, the start-up Trash purge and
// the sync stand-ins. Called after configureServices, before anything is resolved.
void registerStartupServices(ServiceRegistry& registry);

}  // namespace pebbla::shell

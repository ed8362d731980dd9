#pragma once

namespace pebbla::shell {

class ServiceRegistry;

// The account's rows: the server settings and client, the session store, the device descriptor, the
// sign-in providers "google" and "apple", the photo cache, the account service (also as the sync
// engine's AccountCalls) and the device names. Nothing is built here.
void registerAccountServices(ServiceRegistry& registry);

}  // namespace pebbla::shell

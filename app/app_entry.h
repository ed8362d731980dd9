#pragma once

#include "platform/embedding/host_context.h"

#if defined(PEBBLA_APP_BUILDING)
#define PEBBLA_APP_EXPORT __attribute__((visibility("default")))
#else
#define PEBBLA_APP_EXPORT
#endif

// The App library's only exported symbol. The host calls it once, after creating the application object,
// the main window and the channel link, and before entering the event loop. Returns 0 on success; any
// other value is the process's exit code.
extern "C" PEBBLA_APP_EXPORT int pebblaAppMain(pebbla::embedding::HostContext* context);

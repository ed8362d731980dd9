/*
 * Keeps the process's one menu delegate in a function-local static, made on first use; installing
 * null brings the standard one back, so a lookup always finds a delegate.
 */
#include "shell/menu_delegate.h"

namespace pebbla::shell {

namespace {

std::shared_ptr<PlatformMenuDelegate>& installed() {
    static std::shared_ptr<PlatformMenuDelegate> delegate = std::make_shared<PlatformMenuDelegate>();
    return delegate;
}

}  // namespace

PlatformMenuDelegate& platformMenuDelegate() {
    return *installed();
}

void installPlatformMenuDelegate(std::shared_ptr<PlatformMenuDelegate> delegate) {
    installed() = delegate ? std::move(delegate) : std::make_shared<PlatformMenuDelegate>();
}

}  // namespace pebbla::shell

#pragma once

#include "kits/varnholt/menus/vh_menus.h"

#include <memory>
#include <vector>

namespace pebbla::shell {

// Where the app's menus go on their way to the window's menu bar. The standard delegate hands them on
// unchanged; a developer build installs one that also keeps them, before any menu is built.
class PlatformMenuDelegate {
  public:
    virtual ~PlatformMenuDelegate() = default;
    virtual void setMenus(varnholt::WindowMenuBar& bar, std::vector<varnholt::VhSubmenu> menus) {
        bar.setMenus(std::move(menus));
    }
};

// The delegate in use (the standard one until another is installed).
PlatformMenuDelegate& platformMenuDelegate();
void installPlatformMenuDelegate(std::shared_ptr<PlatformMenuDelegate> delegate);

}  // namespace pebbla::shell

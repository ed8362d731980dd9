#pragma once

#include "shell/menu_delegate.h"

#include <QPointer>

#include <vector>

namespace pebbla::devhooks {

// The menu delegate of a harness build: the menus still reach the window's bar, and the last list the
// app set is kept for the menu hooks. The menus' callbacks belong to the window that built them, so
// once that bar is gone the recorder lists nothing rather than keep callbacks into a page that ended.
class MenuRecorder : public shell::PlatformMenuDelegate {
  public:
    void setMenus(varnholt::WindowMenuBar& bar, std::vector<varnholt::VhSubmenu> menus) override;
    const std::vector<varnholt::VhSubmenu>& menus() const;
    // The bar the menus went to, for the shortcut texts of its platform; none once it is gone.
    QWidget* place() const { return bar_; }

  private:
    QPointer<varnholt::WindowMenuBar> bar_;
    std::vector<varnholt::VhSubmenu> menus_;
};

}  // namespace pebbla::devhooks

/*
 * Copies each menu list before the base delegate takes it over, and hands out that copy while the
 * window's bar still exists.
 */
#include "devhooks/menu_recorder.h"

namespace pebbla::devhooks {

void MenuRecorder::setMenus(varnholt::WindowMenuBar& bar, std::vector<varnholt::VhSubmenu> menus) {
    bar_ = &bar;
    menus_ = menus;
    shell::PlatformMenuDelegate::setMenus(bar, std::move(menus));
}

const std::vector<varnholt::VhSubmenu>& MenuRecorder::menus() const {
    static const std::vector<varnholt::VhSubmenu> none;
    return bar_ ? menus_ : none;
}

}  // namespace pebbla::devhooks

# The kit's controls and everything it shows over the window: buttons and form controls, dialogs and
# delayed progress, toasts, popovers and tooltips, the context menu and the menu bar.
# Included by this folder's CMakeLists.txt after the library target exists.
target_sources(pebbla_varnholt PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/controls/vh_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/vh_button_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/vh_surface_views.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overlays/vh_popover.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overlays/vh_surface_shadow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/vh_dialogs.h
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/vh_dialog_parts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/vh_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/vh_about_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/vh_progress_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overlays/vh_toasts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menus/vh_menus.h
  ${CMAKE_CURRENT_LIST_DIR}/menus/vh_menu_internal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menus/vh_menu_entries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menus/vh_menu_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menus/vh_context_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menus/vh_menu_typing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menus/vh_window_menu_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialogs/vh_import_dialog.cpp)
target_link_libraries(pebbla_varnholt PUBLIC pebbla_l10n)

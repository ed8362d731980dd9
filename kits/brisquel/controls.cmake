# Icons, the overlay host, the basic controls and the motion painters of the kit, with their assets.
# Included by this folder's CMakeLists.txt after the library target exists.
target_sources(pebbla_brisquel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/controls/bq_accessible.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/bq_interactive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icons/bq_icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overlays/bq_overlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/bq_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overlays/bq_sheets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/bq_text_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/controls/bq_painters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/bq_toggle_views.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/bq_motion_views.cpp
  ${CMAKE_CURRENT_LIST_DIR}/views/bq_button_views.cpp)
target_link_libraries(pebbla_brisquel PUBLIC Qt6::Svg QCoro6::Core pebbla_l10n)

# The kit's own asset package (icons and images) under ":/brisquel/", read from resources only.
file(GLOB bq_icon_files CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/assets/icons/*.svg ${PROJECT_SOURCE_DIR}/assets/icons16/*.svg)
qt_add_resources(pebbla_brisquel brisquel_icons
  PREFIX /brisquel
  BASE ${PROJECT_SOURCE_DIR}
  FILES ${bq_icon_files} ${PROJECT_SOURCE_DIR}/assets/images/brazil_flag.svg)

# The application's logo glyph: an asset of the application rather than of the kit (":/pebbla/").
set_source_files_properties(${PROJECT_SOURCE_DIR}/assets/app/app_logo_glyph.svg
  PROPERTIES QT_RESOURCE_ALIAS assets/icons/app_logo_glyph.svg)
qt_add_resources(pebbla_brisquel pebbla_app_assets
  PREFIX /pebbla
  FILES ${PROJECT_SOURCE_DIR}/assets/app/app_logo_glyph.svg)

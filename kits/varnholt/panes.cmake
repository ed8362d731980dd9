# The kit's panes, rows and bars, inputs and selection. Included by this folder's CMakeLists.txt
# after the library target exists.
target_sources(pebbla_varnholt PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/vh_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vh_split_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vh_rubber_band.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vh_text_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vh_search_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vh_chip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vh_drop_zone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vh_panels.h
  ${CMAKE_CURRENT_LIST_DIR}/panels/vh_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panels/vh_bars.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panels/vh_skeleton_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panels/vh_scrollbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vh_sidebar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vh_settings_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vh_select.cpp)

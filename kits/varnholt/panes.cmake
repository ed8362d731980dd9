# The kit's panes, rows and bars, inputs and selection. Included by this folder's CMakeLists.txt
# after the library target exists.
target_sources(pebbla_varnholt PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/vh_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panes/vh_split_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panes/vh_rubber_band.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fields/vh_text_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fields/vh_search_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fields/vh_chip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fields/vh_drop_zone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panels/vh_panels.h
  ${CMAKE_CURRENT_LIST_DIR}/panels/vh_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panels/vh_bars.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panels/vh_skeleton_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panels/vh_scrollbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panes/vh_sidebar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panes/vh_settings_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fields/vh_select.cpp)

# Start-up: the sequence of the App's entry and the registry rows it needs, the app root with its board
# preparation, the start-up error view and placeholders, and the computer's name.
find_package(Qt6 REQUIRED COMPONENTS DBus)
find_package(QCoro6 REQUIRED COMPONENTS DBus)
target_sources(pebbla_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_root.cpp
  ${CMAKE_CURRENT_LIST_DIR}/computer_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/first_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_error_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_sequence.cpp)
target_link_libraries(pebbla_shell PUBLIC
  pebbla_settings pebbla_platform_services pebbla_data pebbla_varnholt pebbla_brisquel pebbla_l10n Qt6::Widgets Qt6::DBus QCoro6::DBus)

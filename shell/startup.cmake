# Start-up: the computer's name and the start-up error view with its placeholders.
find_package(Qt6 REQUIRED COMPONENTS DBus)
find_package(QCoro6 REQUIRED COMPONENTS DBus)
target_sources(pebbla_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/computer_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_error_view.cpp)
target_link_libraries(pebbla_shell PUBLIC
  pebbla_settings pebbla_varnholt pebbla_brisquel pebbla_l10n Qt6::Widgets Qt6::DBus QCoro6::DBus)

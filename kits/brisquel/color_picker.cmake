# The colour picker's model and views, the colour chooser and the swatches.
target_sources(pebbla_brisquel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/picker/bq_color_picker_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picker/bq_color_swatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picker/bq_color_chooser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picker/bq_color_picker.cpp)
target_link_libraries(pebbla_brisquel PUBLIC pebbla_l10n)

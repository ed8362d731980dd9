# The colour picker's model and views, the colour chooser and the swatches.
target_sources(pebbla_brisquel PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bq_color_picker_model.cpp)

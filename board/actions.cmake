# The note commands of the window (targets, the bulk runner with its undo, every note command and the
# tag operations), compiled into the board core: no widgets, so every flow runs in tests with scripted
# dialogs. The dialog widgets they open live in board/dialogs (pebbla_board_dialogs).
list(APPEND board_core_sources
  actions/note_actions.cpp
  actions/tag_models.cpp
  actions/tag_operations.cpp)
list(APPEND board_core_libs pebbla_data pebbla_l10n_core pebbla_platform Qt6::Core Qt6::Gui QCoro6::Core)

if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/dialogs/CMakeLists.txt)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/dialogs ${CMAKE_CURRENT_BINARY_DIR}/dialogs)
endif()

# The note editor's core (no widgets), compiled into the board core library.
list(APPEND board_core_sources
  editor/editor_text.cpp
  editor/note_editor_controller.cpp
  editor/private_note_open.cpp)
list(APPEND board_core_libs pebbla_data pebbla_l10n_core pebbla_platform Qt6::Core QCoro6::Core)

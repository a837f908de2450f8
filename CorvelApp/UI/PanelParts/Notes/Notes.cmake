# The notes page of the open panel: the list and capture field, the editor
# and the buffer that saves what is typed. Included by the module's list.
target_sources(QuelbyPanelParts PRIVATE
  Notes/NoteBuffer.h Notes/NoteBuffer.cpp
  Notes/NotesPageModel.h Notes/NotesPageModel.cpp)
qt_target_qml_sources(QuelbyPanelParts ${CORVEL_QML_BUILD_OPTIONS}
  QML_FILES
    Notes/NoteEditor.qml
    Notes/NotesPage.qml)
target_include_directories(QuelbyPanelParts PRIVATE Notes)
target_link_libraries(QuelbyPanelParts PRIVATE ICU::i18n ICU::uc)

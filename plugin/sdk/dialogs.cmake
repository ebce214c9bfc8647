# The library's dialog classes, their dialog procedure and the dialog item helpers.
target_sources(sdk PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PIDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/PIDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PIAboutBox.h
  ${CMAKE_CURRENT_LIST_DIR}/PIAboutBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceListDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/ResourceListDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogItems.h
  ${CMAKE_CURRENT_LIST_DIR}/DialogItems.cpp)

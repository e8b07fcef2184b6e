# bb_add_subdirs(): adds every child folder that has a CMakeLists.txt, so a
# new tool, benchmark or system test needs no edit of its parent.
macro(bb_add_subdirs)
  file(GLOB _bb_children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _bb_children)
  foreach(_bb_child ${_bb_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_bb_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_bb_child}/CMakeLists.txt)
      add_subdirectory(${_bb_child})
    endif()
  endforeach()
endmacro()

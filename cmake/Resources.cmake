# Small pictures come from the famfamfam Silk set (Debian package famfamfam-silk),
# copied under the program's own names; our own pictures and the help text come from resources/.
set(SILK_DIR /usr/share/icons/silk/16x16)
set(_silk_map
  "cross.png=cross.png"
  "folder.png=folder.png"
  "page_white.png=page_white.png"
  "folder_link.png=folder_alias.png"
  "page_white_link.png=page_white_alias.png"
  "calendar_edit.png=calendar_edit.png")
set(_res_outputs)
foreach(pair ${_silk_map})
  string(REPLACE "=" ";" parts ${pair})
  list(GET parts 0 src)
  list(GET parts 1 dst)
  add_custom_command(OUTPUT ${DATOVANE_RESOURCES_DIR}/${dst}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DATOVANE_RESOURCES_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SILK_DIR}/${src} ${DATOVANE_RESOURCES_DIR}/${dst}
    DEPENDS ${SILK_DIR}/${src} VERBATIM)
  list(APPEND _res_outputs ${DATOVANE_RESOURCES_DIR}/${dst})
endforeach()
file(GLOB _own_resources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.png
     ${CMAKE_SOURCE_DIR}/resources/*.txt ${CMAKE_SOURCE_DIR}/resources/*.svg)
foreach(f ${_own_resources})
  get_filename_component(n ${f} NAME)
  add_custom_command(OUTPUT ${DATOVANE_RESOURCES_DIR}/${n}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DATOVANE_RESOURCES_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${DATOVANE_RESOURCES_DIR}/${n}
    DEPENDS ${f} VERBATIM)
  list(APPEND _res_outputs ${DATOVANE_RESOURCES_DIR}/${n})
endforeach()
add_custom_target(datovane_resources ALL DEPENDS ${_res_outputs})
add_dependencies(datovane datovane_resources)

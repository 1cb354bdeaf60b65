# Installs a file gzipped as Debian wants its manual pages and changelogs:
# at the best compression, with no name or time stamp in the header, so that
# the same file always gives the same bytes.
function(volmar_install_gzipped source destination)
  get_filename_component(name "${source}" NAME)
  set(copy "${CMAKE_CURRENT_BINARY_DIR}/gzipped/${name}")
  file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/gzipped")
  add_custom_command(OUTPUT "${copy}.gz"
                     COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${copy}"
                     COMMAND gzip -9nf "${copy}"
                     DEPENDS "${source}"
                     VERBATIM)
  add_custom_target(gzip-${name} ALL DEPENDS "${copy}.gz")
  install(FILES "${copy}.gz" DESTINATION "${destination}")
endfunction()

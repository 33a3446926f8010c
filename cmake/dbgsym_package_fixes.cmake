# Run by CPack once the packages are made (CPACK_POST_BUILD_SCRIPTS). CPack 3.25 writes the
# debug symbols package's md5sums with the build's absolute paths and gives it no documentation
# folder: the package is made again here from its own tree, with md5sums of the paths it
# installs, its files read-only as debhelper makes them, and its documentation folder a link to
# the main package's, whose exact version it depends on.
find_program(DPKG_DEB dpkg-deb REQUIRED)
set(debug_packages "")
foreach(package_file IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(folder "${package_file}" DIRECTORY)
  file(GLOB found "${folder}/*-dbgsym_*.ddeb")
  list(APPEND debug_packages ${found})
endforeach()
list(REMOVE_DUPLICATES debug_packages)
foreach(debug_package IN LISTS debug_packages)
  get_filename_component(file_name "${debug_package}" NAME)
  string(REGEX REPLACE "_.*$" "" debug_name "${file_name}")
  string(REGEX REPLACE "-dbgsym$" "" main_name "${debug_name}")
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/${debug_name}-fixed")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${DPKG_DEB} --raw-extract "${debug_package}" "${tree}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/usr/*")
  list(SORT installed)
  set(md5sums "")
  foreach(path IN LISTS installed)
    if(IS_SYMLINK "${tree}/${path}")
      continue()
    endif()
    file(MD5 "${tree}/${path}" sum)
    string(APPEND md5sums "${sum}  ${path}\n")
    file(CHMOD "${tree}/${path}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  file(WRITE "${tree}/DEBIAN/md5sums" "${md5sums}")
  file(MAKE_DIRECTORY "${tree}/usr/share/doc")
  file(CREATE_LINK "${main_name}" "${tree}/usr/share/doc/${debug_name}" SYMBOLIC)
  execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build "${tree}" "${debug_package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()

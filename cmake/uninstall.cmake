# Removes what `cmake --install BUILD` wrote: every file its manifest lists,
# then the folders that install made, where they are empty now.
#   cmake -DBUILD=build/release -P cmake/uninstall.cmake
if(NOT BUILD OR NOT EXISTS "${BUILD}/install_manifest.txt")
  message(FATAL_ERROR "usage: cmake -DBUILD=<build folder, installed from> -P cmake/uninstall.cmake")
endif()
file(STRINGS "${BUILD}/install_manifest.txt" files)
foreach(file ${files})
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    file(REMOVE "${file}")
  endif()
endforeach()
if(EXISTS "${BUILD}/install_folders.txt")
  file(STRINGS "${BUILD}/install_folders.txt" folders)
  list(REVERSE folders)  # the deepest first
  foreach(folder ${folders})
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(IS_DIRECTORY "${folder}" AND NOT left)
      file(REMOVE_RECURSE "${folder}")
    endif()
  endforeach()
endif()
list(LENGTH files count)
message(STATUS "removed the ${count} files of the install")

# Installation and packages: the program, its generator link, the case tool,
# compressed manual pages, and the documents a Debian package carries.
include(GNUInstallDirs)

# The generator by name: a link whose name holds "gener".
add_custom_command(TARGET mxcalc POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E create_symlink mxcalc mxcalc-generate
  WORKING_DIRECTORY $<TARGET_FILE_DIR:mxcalc>)

# Packagers set the maintainer: -DMXCALC_MAINTAINER="Name <address>".
set(MXCALC_MAINTAINER "mxcalc maintainers <maintainers@mxcalc.example.org>"
    CACHE STRING "The package maintainer, as Name <address>")
configure_file(packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)

# Manual pages and the changelog, compressed as Debian installs them (-n: no
# name or time stamp, so the bytes depend on the text alone).
set(compressed_dir ${PROJECT_BINARY_DIR}/compressed)
set(compressed_files)
foreach(source ${PROJECT_SOURCE_DIR}/man/mxcalc.1 ${PROJECT_SOURCE_DIR}/man/mxcalc-cases.1
               ${PROJECT_BINARY_DIR}/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${compressed_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed_dir}
    COMMAND gzip -9nc ${source} > ${compressed_dir}/${name}.gz
    DEPENDS ${source}
    VERBATIM)
  list(APPEND compressed_files ${compressed_dir}/${name}.gz)
endforeach()
add_custom_command(OUTPUT ${compressed_dir}/mxcalc-generate.1.gz
  COMMAND ${CMAKE_COMMAND} -E create_symlink mxcalc.1.gz ${compressed_dir}/mxcalc-generate.1.gz
  DEPENDS ${compressed_dir}/mxcalc.1.gz)
add_custom_target(compressed_docs ALL DEPENDS ${compressed_files} ${compressed_dir}/mxcalc-generate.1.gz)

# One component for everything, which the packages install by name: then
# cpack's install writes install_manifest_mxcalc.txt and leaves the
# install_manifest.txt of `cmake --install` to cmake/uninstall.cmake.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME mxcalc)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};mxcalc;mxcalc;/")

# Which of the install's folders it makes: recorded before anything is
# installed, for cmake/uninstall.cmake (not when cpack installs a component).
set(install_folders)
foreach(dir ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBEXECDIR}/mxcalc ${CMAKE_INSTALL_MANDIR}/man1
            ${CMAKE_INSTALL_DATAROOTDIR}/doc/mxcalc ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)
  set(path "")
  string(REPLACE "/" ";" parts "${dir}")
  foreach(part ${parts})
    string(APPEND path "${part}")
    list(APPEND install_folders "${path}")
    string(APPEND path "/")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES install_folders)
install(CODE "
  if(NOT CMAKE_INSTALL_COMPONENT)
    set(made \"\")
    foreach(dir ${install_folders})
      if(NOT EXISTS \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dir}\")
        string(APPEND made \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dir}\\n\")
      endif()
    endforeach()
    file(WRITE \"${PROJECT_BINARY_DIR}/install_folders.txt\" \"\${made}\")
  endif()")

install(TARGETS mxcalc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES $<TARGET_FILE_DIR:mxcalc>/mxcalc-generate DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${compressed_dir}/mxcalc.1.gz ${compressed_dir}/mxcalc-generate.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET mxcalc-cases)
  install(TARGETS mxcalc-cases RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Where mxcalc-cases looks for its runs' init: ../libexec/mxcalc from its
  # own folder (run_setup.cc says the same).
  install(TARGETS mxcalc-cases-init RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/mxcalc)
  install(FILES ${compressed_dir}/mxcalc-cases.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES packaging/copyright ${compressed_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/mxcalc)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME mxcalc)

# Debian's names for the target processors.
set(deb_arch_x86_64 amd64)
set(deb_arch_aarch64 arm64)
set(deb_arch_arm64 arm64)
set(deb_arch_s390x s390x)
if(DEFINED deb_arch_${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch_${CMAKE_SYSTEM_PROCESSOR}})
endif()

set(CPACK_PACKAGE_NAME mxcalc)
set(CPACK_PACKAGE_VENDOR "mxcalc developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "reference solver and instance generator for integer matrix expressions")
# Lines of at most 80 characters, as Debian wants them in a description.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "mxcalc reads matrix definitions such as A=[1 2; 3 4] and an expression over\n"
  "their one-letter names with +, - and *, computes it in 32-bit wrap-around\n"
  "arithmetic and prints the result in the same notation, or a fixed error\n"
  "message and status 100 for invalid input. Run as mxcalc-generate (or with\n"
  "-generate) it writes a random instance instead. mxcalc-cases makes sets of\n"
  "instances with reference answers and checks another program against them,\n"
  "byte for byte.")
set(CPACK_PACKAGE_CONTACT "${MXCALC_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MXCALC_MAINTAINER}")
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME
    "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The executables are static. mxcalc-cases runs its checks in bubblewrap's
# sandbox; without it, a user's checks run outside it and root's refuse.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bubblewrap")
include(CPack)

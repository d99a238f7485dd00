# The Debian package, built by CPack's DEB generator: `make package` at the top of the tree, or
# `cpack -G DEB` in a configured and built tree.

set(VORN_PACKAGE_MAINTAINER "The Vorn developers <vorn@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")

# Debian wants a machine-readable copyright file and, for a package with no Debian revision in
# its version (a native one), the changelog as changelog.gz, both in the package's doc folder.
find_program(GZIP gzip REQUIRED)
set(_vorn_changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${_vorn_changelog}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog changelog
  COMMAND ${GZIP} -9nf changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packaging
  VERBATIM)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packaging)
add_custom_target(vorn_changelog ALL DEPENDS ${_vorn_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_vorn_changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VORN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "thermally stimulated discharge current of one trap level")
set(CPACK_PACKAGE_DESCRIPTION [=[
Vorn computes the thermally stimulated discharge current (TSDC) of a sample
with one electron trap level that empties by first-order kinetics while the
sample is heated at a constant rate. From the trap density, activation
energy, escape frequency, temperature range, heating rate, electrode area and
integration step it lists the current at every kelvin, draws the curve,
reports its peak and saves the results as a Shift-JIS text file. Its
analysis page deconvolves a measured curve into peaks and reports each trap
level.

The package holds the window, vorn, and the command-line tool, vorn-cli, for
scripts and parameter studies.]=])
if(VORN_BUILD_PYTHON)
  string(APPEND CPACK_PACKAGE_DESCRIPTION [=[ Its Python 3 module, vorn, reads and fits
measured curves in Python scripts and notebooks, with NumPy arrays.]=])
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_VORN_STRIP ${CMAKE_STRIP})
set(CPACK_VORN_PYTHON_DIR ${VORN_PYTHON_INSTALL_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianStrip.cmake)
# The folders the package creates get 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# dpkg-shlibdeps derives the libraries' packages from the binaries; that includes libqt6gui6,
# which also ships the xcb platform plugin the window needs under X11. What the binaries load
# without linking it is added by name: the Japanese fonts of the window and Qt's own
# Japanese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont, qt6-translations-l10n")
# The Python module is linked against no libpython: it is built for one minor version of
# Python 3 (its file name says which) and imports NumPy when it is loaded. Plotting a fit is left
# to matplotlib.
if(VORN_BUILD_PYTHON)
  math(EXPR _vorn_python_next "${Python3_VERSION_MINOR} + 1")
  set(_vorn_python "${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
         ", python3 (>= ${_vorn_python}~), python3 (<< ${Python3_VERSION_MAJOR}.${_vorn_python_next})"
         ", python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3-matplotlib)
endif()

include(CPack)

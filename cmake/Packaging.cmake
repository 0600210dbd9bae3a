# The packages made by the build.
#
# Windows: cmake --build --preset windows --target msi makes the release zip as the target
# "package" does, then from the folder in it build/windows/Tandrel-VERSION-win64.msi, with
# wixl, so that the installer holds the zip's very files.
if(WIN32)
  set(msi_folder ${CMAKE_BINARY_DIR}/msi-folder)
  set(release_zip ${CMAKE_BINARY_DIR}/Tandrel-${PROJECT_VERSION}-win64.zip)
  add_custom_target(msi
                    COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
                    COMMAND ${CMAKE_COMMAND} -E rm -rf ${msi_folder}
                    COMMAND ${CMAKE_COMMAND} -E make_directory ${msi_folder}
                    COMMAND ${CMAKE_COMMAND} -E chdir ${msi_folder} ${CMAKE_COMMAND} -E tar xf
                            ${release_zip}
                    COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/windows/make-msi.sh ${msi_folder}
                            ${PROJECT_VERSION}
                            ${CMAKE_BINARY_DIR}/Tandrel-${PROJECT_VERSION}-win64.msi
                    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                    VERBATIM)
  return()
endif()

# The Debian package of the Linux build: cmake --build --preset native --target package
# writes build/native/tandrel_VERSION-1_ARCH.deb with the window, the command line, their
# desktop entry, icons and manual pages, the preview's fonts, the systemd unit (not enabled)
# with an example of its settings file, and the sample files. dpkg-shlibdeps finds its
# dependencies.
#
# A plain cmake --install takes what belongs under any prefix (programs, desktop entry,
# icons, manual pages); the files with a fixed place in the system (/lib/systemd, /etc) and
# Debian's documentation files go to the component "deb", which only the package installs.
include(GNUInstallDirs)

set(TANDREL_DEB_REVISION 1)
set(TANDREL_DEB_VERSION ${PROJECT_VERSION}-${TANDREL_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "Tandrel maintainers <maintainers@users.noreply.c-seed-4698d410.example>")
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging/linux)
set(generated_dir ${CMAKE_BINARY_DIR}/packaging)

# Debian keeps manual pages and changelogs compressed, without a time stamp in the header,
# so that the same sources give the same package.
string(TIMESTAMP TANDREL_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${packaging_dir}/changelog.Debian.in ${generated_dir}/changelog.Debian @ONLY)
set(compressed_files)
foreach(pair IN ITEMS "${packaging_dir}/tandrel-cli.1|tandrel-cli.1.gz"
                      "${packaging_dir}/Tandrel.1|Tandrel.1.gz"
                      "${generated_dir}/changelog.Debian|changelog.Debian.gz"
                      "${PROJECT_SOURCE_DIR}/CHANGELOG.md|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${generated_dir}/${to}
                     COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${from} ${generated_dir}/${to}
                     DEPENDS ${from}
                     VERBATIM)
  list(APPEND compressed_files ${generated_dir}/${to})
endforeach()
add_custom_target(packaging-files ALL DEPENDS ${compressed_files})

install(FILES ${generated_dir}/tandrel-cli.1.gz ${generated_dir}/Tandrel.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tandrel)
install(FILES ${packaging_dir}/copyright ${generated_dir}/changelog.Debian.gz
              ${generated_dir}/changelog.gz
        DESTINATION ${doc_dir} COMPONENT deb EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Data/ DESTINATION ${doc_dir}/examples COMPONENT deb
        EXCLUDE_FROM_ALL)
install(FILES ${packaging_dir}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tandrel COMPONENT deb
        EXCLUDE_FROM_ALL)

# The preview's faces: links to the files of Debian's font packages, which the package
# depends on, rather than copies of them; the renderer reads them from share/tandrel/fonts.
set(font_links ${generated_dir}/fonts)
file(MAKE_DIRECTORY ${font_links})
foreach(font IN ITEMS ${TANDREL_FONT_SANS} ${TANDREL_FONT_FIXED})
  get_filename_component(name ${font} NAME)
  file(RELATIVE_PATH target /usr/share/tandrel/fonts ${font})
  file(CREATE_LINK ${target} ${font_links}/${name} SYMBOLIC)
endforeach()
install(DIRECTORY ${font_links} DESTINATION ${CMAKE_INSTALL_DATADIR}/tandrel COMPONENT deb
        EXCLUDE_FROM_ALL)
install(FILES ${packaging_dir}/tandrel.service DESTINATION /lib/systemd/system COMPONENT deb
        EXCLUDE_FROM_ALL)
install(FILES ${packaging_dir}/tjeneste.ini DESTINATION /etc/tandrel COMPONENT deb
        EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tandrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified deb)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME tandrel)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TANDREL_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# adduser makes the service's account in postinst; the font packages hold the preview's faces.
# The libraries loaded when first needed (tandrel_load_on_first_use) are not linked, so
# dpkg-shlibdeps does not see them: the package of this machine's architecture that holds
# each soname is named here. libcups, loaded when a run prints to a CUPS queue, is
# recommended: without it every other destination works.
set(loaded_packages)
get_property(loaded_sonames GLOBAL PROPERTY TANDREL_LOADED_SONAMES)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
foreach(soname IN LISTS loaded_sonames)
  execute_process(COMMAND dpkg-query -S "*/${soname}" OUTPUT_VARIABLE owners
                  COMMAND_ERROR_IS_FATAL ANY)
  # "package[:architecture]: path" lines; the first package for this architecture or for any.
  string(REGEX MATCH "(^|\n)([^:,\n]+)(:${architecture})?: [^\n]*/${soname}(\n|$)" owner
               "${owners}")
  if(NOT owner)
    message(FATAL_ERROR "No package of this machine holds ${soname}")
  endif()
  list(APPEND loaded_packages ${CMAKE_MATCH_2})
endforeach()
list(REMOVE_DUPLICATES loaded_packages)
list(JOIN loaded_packages ", " loaded_packages)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, fonts-texgyre, fonts-dejavu-core, ${loaded_packages}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "label-printer files from templates and XML data
Tandrel fills the placeholders of a label-printer template, such as [Kunde],
with values from an XML data file and writes the printer file, or sends it to
a printer (a CUPS queue or tcp://). It has a small Qt window, \"Lage
printerfil\", and the command line tandrel-cli for scripts, batches and hot
folders. The systemd unit tandrel.service serves several hot folders in one
process; it is not enabled until the administrator enables it.
Its texts are Norwegian.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging_dir}/postinst ${packaging_dir}/prerm
                                       ${packaging_dir}/postrm ${packaging_dir}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_VERBATIM_VARIABLES YES)
include(CPack)

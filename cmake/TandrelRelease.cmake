# The version, written once in project(VERSION), and the release: install rules and the
# Windows package (cmake --build --preset windows --target package).
include(GNUInstallDirs)

# Windows writes a file version as four numbers: the project's version padded with zeros.
string(REPLACE "." ";" version_numbers "${PROJECT_VERSION}")
list(LENGTH version_numbers count)
while(count LESS 4)
  list(APPEND version_numbers 0)
  math(EXPR count "${count} + 1")
endwhile()
list(JOIN version_numbers "." TANDREL_FILE_VERSION)
list(JOIN version_numbers ", " TANDREL_FILE_VERSION_NUMBERS)

# tandrel_version.h for the sources and the resource script.
set(TANDREL_VERSION_HEADER ${CMAKE_BINARY_DIR}/generated/tandrel_version.h)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tandrel_version.h.in ${TANDREL_VERSION_HEADER} @ONLY)
add_library(tandrel_version INTERFACE)
target_include_directories(tandrel_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

# Installs an executable: on Linux into the prefix's bin folder; on Windows into the one
# folder of the release (component "program"), stripped of its debug information, which the
# build keeps in NAME.exe.debug beside the built executable (component "debug"). The
# stripped executable names that file, so a debugger or addr2line can read a crash address
# from the two together.
function(tandrel_install_program target)
  if(NOT WIN32)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    return()
  endif()
  set(debug_file $<TARGET_FILE:${target}>.debug)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}>
                             ${debug_file}
                     VERBATIM)
  install(TARGETS ${target} RUNTIME DESTINATION . COMPONENT program)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all
                  \"--add-gnu-debuglink=${debug_file}\"
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:${target}>\"
                COMMAND_ERROR_IS_FATAL ANY)"
          COMPONENT program)
  install(FILES ${debug_file} DESTINATION . COMPONENT debug EXCLUDE_FROM_ALL)
endfunction()

if(NOT WIN32)
  # The preview reads its fonts from "fonts" beside the program, else, installed, from the
  # prefix's share/tandrel/fonts. The Debian package links Debian's own font files instead
  # (component "fonts" is not in it).
  install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/fonts DESTINATION ${CMAKE_INSTALL_DATADIR}/tandrel
          COMPONENT fonts)
endif()

if(WIN32)
  # The folder a Windows user unpacks: the programs, the sample files where the browse
  # dialogs open, the user guide, the preview's fonts with their licences (the build puts
  # them in bin/fonts, where the programs read them), and in "lisenser" the licences of the
  # libraries linked into the programs.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/Data DESTINATION . COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/LESMEG.txt DESTINATION . COMPONENT program)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/fonts DESTINATION . COMPONENT program)
  install(FILES ${TANDREL_MINGW_DEPS}/share/licenses/zint.txt
                ${TANDREL_MINGW_DEPS}/share/licenses/zlib.txt
                ${TANDREL_MINGW_DEPS}/share/licenses/stb.txt
          DESTINATION lisenser COMPONENT program)

  # Two zip files: Tandrel-VERSION-win64.zip holds that folder, without a folder of its own
  # around it (Windows' "Extract all" makes one); Tandrel-VERSION-win64-debug.zip beside it
  # holds the debug information.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME Tandrel)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program debug)
  set(CPACK_ARCHIVE_PROGRAM_FILE_NAME Tandrel-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  set(CPACK_ARCHIVE_DEBUG_FILE_NAME Tandrel-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}-debug)
  set(CPACK_VERBATIM_VARIABLES YES)
  include(CPack)
endif()

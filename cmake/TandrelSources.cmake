# Collects the sources of a folder for the platform being built: files ending in
# _windows.cpp only for Windows, files ending in _posix.cpp only elsewhere.
function(tandrel_platform_sources out_var dir)
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(WIN32)
    list(FILTER all EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER all EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  set(${out_var} ${all} PARENT_SCOPE)
endfunction()

# Windows: links target with the functions that def lists (a module-definition file naming a
# system DLL and the functions used from it) imported on first use instead of at the start,
# through a delay-import library that dlltool makes from the file and mingw-w64's helper
# (delayimp). Under Wine the loading of USER32.dll and WINSPOOL.DRV costs a short run more
# than all its work; a run that neither prints nor upper-cases other letters than ASCII then
# never loads them. A function missing from the file is imported at the start as before.
function(tandrel_delay_import target name def)
  find_program(TANDREL_DLLTOOL x86_64-w64-mingw32-dlltool REQUIRED)
  set(library ${CMAKE_CURRENT_BINARY_DIR}/lib${name}-delay.a)
  add_custom_command(OUTPUT ${library}
                     COMMAND ${TANDREL_DLLTOOL} --input-def ${def} --output-delaylib ${library}
                     DEPENDS ${def}
                     COMMENT "Delay-import library for ${name}"
                     VERBATIM)
  add_custom_target(${name}-delay-import DEPENDS ${library})
  add_dependencies(${target} ${name}-delay-import)
  target_link_libraries(${target} PRIVATE ${library} delayimp)
endfunction()

# Linux: target loads library (a shared library the build found) when it first needs it,
# through platform/loaded_library.h, instead of at the start, so that a run that never needs
# it does not pay for loading it. Its soname, read from the file, is given to target's
# sources as the definition `define`, and noted for the Debian package, whose dependencies
# dpkg-shlibdeps cannot see for a library that is not linked.
function(tandrel_load_on_first_use target library define)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE headers
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT headers MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "The library ${library} names no soname")
  endif()
  target_compile_definitions(${target} PRIVATE ${define}="${CMAKE_MATCH_1}")
  set_property(GLOBAL APPEND PROPERTY TANDREL_LOADED_SONAMES ${CMAKE_MATCH_1})
endfunction()

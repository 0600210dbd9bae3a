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

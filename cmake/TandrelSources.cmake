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

# Hardening of a Release build: stack protector, _FORTIFY_SOURCE, read-only
# relocations bound at start and position-independent executables, for every
# target (the decoder library included). Each is added only where the
# builder's own flags (CFLAGS, CXXFLAGS, LDFLAGS or the CMAKE_*_FLAGS given)
# say nothing about it, so a distribution's flags are never overridden.
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

# True in `out` when any of the builder's flags matches `pattern`.
function(ale_builder_flags_match out pattern)
  set(flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS_RELEASE} ${CMAKE_CXX_FLAGS_RELEASE}")
  string(APPEND flags " ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS}")
  string(APPEND flags " ${CMAKE_EXE_LINKER_FLAGS_RELEASE} ${CMAKE_SHARED_LINKER_FLAGS_RELEASE}")
  if(flags MATCHES "${pattern}")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(ale_harden_release_build)
  # Executables are linked as PIE wherever the code is position-independent.
  check_pie_supported(LANGUAGES C CXX)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()
  set(added "")
  ale_builder_flags_match(given "-f(no-)?stack-protector")
  if(NOT given)
    add_compile_options(-fstack-protector-strong)
    list(APPEND added -fstack-protector-strong)
  endif()
  # A compiler that defines _FORTIFY_SOURCE itself (as some distributions'
  # do) is left to it.
  # _FORTIFY_SOURCE works only in optimised code.
  ale_builder_flags_match(given "_FORTIFY_SOURCE")
  ale_builder_flags_match(optimised "-O[1-9sfz]")
  if(NOT given AND optimised)
    set(CMAKE_REQUIRED_FLAGS "-O2")
    check_cxx_source_compiles("#include <cstring>\n#ifndef _FORTIFY_SOURCE\n#error\n#endif\nint main() {}"
                              ALE_COMPILER_FORTIFIES)
    if(NOT ALE_COMPILER_FORTIFIES)
      add_compile_definitions(_FORTIFY_SOURCE=3)
      list(APPEND added -D_FORTIFY_SOURCE=3)
    endif()
  endif()
  ale_builder_flags_match(given "-z[, ]*(no)?relro|,(no)?relro( |,|$)")
  if(NOT given)
    add_link_options(LINKER:-z,relro)
    list(APPEND added -Wl,-z,relro)
  endif()
  ale_builder_flags_match(given "-z[, ]*(now|lazy)|,(now|lazy)( |,|$)")
  if(NOT given)
    add_link_options(LINKER:-z,now)
    list(APPEND added -Wl,-z,now)
  endif()
  if(added)
    list(JOIN added " " added)
    message(STATUS "Hardening flags added: ${added}")
  endif()
endfunction()

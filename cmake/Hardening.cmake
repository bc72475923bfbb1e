# Hardening of every optimised build (Release, RelWithDebInfo, MinSizeRel, or
# any build whose flags optimise): stack protector, _FORTIFY_SOURCE,
# read-only relocations bound at start and position-independent executables,
# for every target (the decoder library included). Each is added only where
# the builder's own flags (CFLAGS, CXXFLAGS, LDFLAGS or the CMAKE_*_FLAGS
# given, also those of the build type) say nothing about it, so a
# distribution's flags are never overridden. Sanitizer and fuzzing builds
# are left alone: they check memory themselves, and fortified library calls
# would pass by the sanitizer's checks.
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

# The builder's compile and link flags for the build type being configured.
function(ale_builder_flags out)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  set(flags "")
  foreach(kind C_FLAGS CXX_FLAGS EXE_LINKER_FLAGS SHARED_LINKER_FLAGS)
    string(APPEND flags " ${CMAKE_${kind}}")
    if(config)
      string(APPEND flags " ${CMAKE_${kind}_${config}}")
    endif()
  endforeach()
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

# True in `out` when any of the builder's flags matches `pattern`.
function(ale_builder_flags_match out pattern)
  ale_builder_flags(flags)
  if(flags MATCHES "${pattern}")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# True in `out` when the C++ code is compiled with optimisation: the last
# -O flag of the compile line (the build type's flags come after the
# general ones) is one other than -O0.
function(ale_build_optimised out)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  set(flags " ${CMAKE_CXX_FLAGS} ")
  if(config)
    string(APPEND flags "${CMAKE_CXX_FLAGS_${config}} ")
  endif()
  string(REGEX MATCHALL " -O[^ ]*" levels "${flags}")
  list(POP_BACK levels level)
  if(level AND NOT level STREQUAL " -O0")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(ale_harden_optimised_build)
  # Executables are linked as PIE wherever the code is position-independent.
  check_pie_supported(LANGUAGES C CXX)
  ale_build_optimised(optimised)
  if(NOT optimised OR ALE_SANITIZE OR ALE_FUZZ)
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
  ale_builder_flags_match(given "_FORTIFY_SOURCE")
  if(NOT given)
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

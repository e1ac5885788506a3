# The standard headers most of our files include, precompiled once a library
# or program instead of parsed again in every file: in C++20 they were half of
# a small file's compile time. A file with compile options or definitions of
# its own (math flags, -O levels) reads them as text, since a precompiled
# header must be made with the flags it is used with.
# GCC 12 gives a false -Warray-bounds inside std::string for some pushes of a
# long literal into a vector of strings when the headers come precompiled;
# emplace_back the literal instead.
set(VELLORA_STD_PCH_HEADERS
  <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <limits> <map> <memory> <mutex> <optional> <string> <string_view> <utility> <vector>)

# Every C++ library and program below `dir` with at least four files to share
# the header and none of its own.
function(vellora_std_pch dir)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vellora_std_pch(${sub})
  endforeach()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own OR reuse OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(source_dir ${t} SOURCE_DIR)
    set(plain 0)
    foreach(src ${sources})
      if(NOT src MATCHES "\\.(cpp|cc)$")
        continue()
      endif()
      get_source_file_property(opts ${src} DIRECTORY ${source_dir} COMPILE_OPTIONS)
      get_source_file_property(defs ${src} DIRECTORY ${source_dir} COMPILE_DEFINITIONS)
      if(opts OR defs)
        set_property(SOURCE ${src} DIRECTORY ${source_dir} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
      else()
        math(EXPR plain "${plain} + 1")
      endif()
    endforeach()
    if(plain GREATER_EQUAL 4)
      target_precompile_headers(${t} PRIVATE ${VELLORA_STD_PCH_HEADERS})
    endif()
  endforeach()
endfunction()

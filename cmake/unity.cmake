# Batches of small files compiled as one translation unit: the headers and the
# templates they share are parsed and instantiated once a batch instead of once
# a file, which halves a clean build of files that are mostly that. Files with
# compile options of their own (the lane files) are left out by CMake and keep
# building alone, in parallel. Off with -DVELLORA_UNITY=OFF, to compile one file
# of a batch by itself while editing it.
option(VELLORA_UNITY "Compile the libraries' and tests' small files in batches" ON)
set(VELLORA_UNITY_BATCH 8)

# A file's names in an unnamed namespace share the batch's translation unit, so
# two files of a batch may not give one such name two meanings.
function(vellora_unity target)
  if(VELLORA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELLORA_UNITY_BATCH})
  endif()
endfunction()

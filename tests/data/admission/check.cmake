# Compiles each road with the compiler and the flags of the program's own
# sources (-fsyntax-only): the road that asks the write gate must compile,
# each road around it must be refused, naming the write or the admission.
# Arguments: COMPILER, SOURCE_DIR, INCLUDES (separated by "|"), HERE.
string(REPLACE "|" ";" includes "${INCLUDES}")
set(flags -std=c++20 -fsyntax-only -fPIC -I${SOURCE_DIR}/src)
foreach(dir IN LISTS includes)
  if(dir)
    list(APPEND flags -isystem ${dir})
  endif()
endforeach()

function(compile source result output)
  execute_process(COMMAND ${COMPILER} ${flags} ${HERE}/${source}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

compile(road_with_admission.cpp rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The road that asks the write gate does not compile:\n${out}")
endif()

# A road around the gate is refused, for the reason named by what (a text the
# compiler's words hold).
function(expect_refused source what)
  compile(${source} rc out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${source} compiled: a road around the write gate.")
  endif()
  if(NOT out MATCHES "${what}")
    message(FATAL_ERROR "${source} failed for another reason than ${what}:\n${out}")
  endif()
endfunction()

expect_refused(road_without_admission.cpp "Save")
expect_refused(road_making_its_own_admission.cpp "Key")
expect_refused(road_forging_the_key_from_bits.cpp "Key")
expect_refused(road_forging_an_unnamed_key.cpp "bit_cast")
expect_refused(road_keeping_an_admission.cpp "emplace")
expect_refused(road_moving_an_admission_out.cpp "deleted")
message(STATUS "The compiler refuses the roads around the write gate.")

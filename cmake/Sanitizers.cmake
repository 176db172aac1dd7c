# Compile and link options of the checking builds, one place for all of them so that they cannot drift apart.
#
# Every kind that looks for undefined behaviour stops at the first report: a report that only prints would let
# a test, a corpus replay or a fuzz run pass over the fault it names. GCC leaves float-to-integer conversions out
# of `undefined`, so they are named too: a day count or a price from a damaged file that no integer holds would
# pass unseen.
set(TW_UB_CHECKS undefined,float-cast-overflow)

function(tw_sanitizer_options kind compile_var link_var)
  if(kind STREQUAL "sanitize")
    set(compile -fsanitize=address,${TW_UB_CHECKS} -fno-sanitize-recover=${TW_UB_CHECKS} -fno-omit-frame-pointer)
    set(link -fsanitize=address,${TW_UB_CHECKS})
  elseif(kind STREQUAL "tsan")
    set(compile -fsanitize=thread -fno-omit-frame-pointer)
    set(link -fsanitize=thread)
  elseif(kind STREQUAL "fuzz")
    # Coverage for the fuzzer in every library; the fuzz targets link libFuzzer itself.
    set(compile -fsanitize=fuzzer-no-link,address,${TW_UB_CHECKS} -fno-sanitize-recover=${TW_UB_CHECKS}
                -fno-omit-frame-pointer)
    set(link -fsanitize=address,${TW_UB_CHECKS})
  else()
    message(FATAL_ERROR "no such checking build: ${kind}")
  endif()
  set(${compile_var} ${compile} PARENT_SCOPE)
  set(${link_var} ${link} PARENT_SCOPE)
endfunction()

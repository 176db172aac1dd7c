# Whether the shards of a test program together ran every case that its filter selects: a shard that was never
# registered, or that ended before writing its report, would otherwise leave its cases unrun while every test
# that did run passes. A case skipped by the case itself counts as run.
#   cmake -DPROGRAM=... -DFILTER=... -DREPORTS=folder of the shards' XML reports -P EveryCaseRan.cmake

# The selected cases, as the program lists them ("Suite." lines, then "  Case" lines; a parameter follows a
# "  # "). Cases named DISABLED_ are listed but never selected to run.
execute_process(COMMAND ${PROGRAM} --gtest_list_tests "--gtest_filter=${FILTER}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its cases (${status}):\n${listing}")
endif()
string(REGEX REPLACE "  # [^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(selected "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)$")
    set(name "${suite}.${CMAKE_MATCH_1}")
    if(NOT name MATCHES "(^|[/.])DISABLED_")
      list(APPEND selected "${name}")
    endif()
  endif()
endforeach()

# The cases the shards ran: every report's test cases whose status is "run" (skipped ones too). A shard's
# cases in other shards are not in its report.
file(GLOB reports "${REPORTS}/*.xml")
set(ran "")
foreach(report IN LISTS reports)
  file(READ "${report}" xml)
  # A parameter's text may hold entities ("&lt;"), whose ";" would split the entries; no name holds one.
  string(REPLACE ";" "," xml "${xml}")
  string(REGEX MATCHALL "<testcase [^>]*>" entries "${xml}")
  foreach(entry IN LISTS entries)
    if(entry MATCHES " status=\"run\"" AND entry MATCHES " name=\"([^\"]*)\"")
      set(name "${CMAKE_MATCH_1}")
      if(entry MATCHES " classname=\"([^\"]*)\"")
        list(APPEND ran "${CMAKE_MATCH_1}.${name}")
      endif()
    endif()
  endforeach()
endforeach()

set(missing ${selected})
if(ran)
  list(REMOVE_ITEM missing ${ran})
endif()
list(LENGTH selected total)
list(LENGTH reports shards)
# A case reported but not listed means the listing was misread, and then a missing case could pass too.
set(unlisted ${ran})
if(selected)
  list(REMOVE_ITEM unlisted ${selected})
endif()
if(unlisted)
  string(JOIN "\n  " names ${unlisted})
  message(FATAL_ERROR "the shards of ${PROGRAM} ran cases that its listing does not name:\n  ${names}")
endif()
if(missing)
  list(LENGTH missing count)
  string(JOIN "\n  " names ${missing})
  message(FATAL_ERROR "${count} of the ${total} selected cases of ${PROGRAM} ran in none of its ${shards} "
    "reporting shards (a shard is missing or ended before writing its report, or not every shard was run: "
    "`ctest -FC .` leaves this check out):\n  ${names}")
endif()
message(STATUS "${PROGRAM}: the ${shards} shards ran all ${total} selected cases")

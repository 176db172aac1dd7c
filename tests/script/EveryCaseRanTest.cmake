# The check after a program's shards: it passes only when their reports together name every case the program
# lists, in the forms GoogleTest writes them (parameters, typed suites, skipped and disabled cases). A stand-in
# program lists the cases; the reports are written here. Run with `cmake -DWORK=folder -P`.
set(script ${CMAKE_CURRENT_LIST_DIR}/EveryCaseRan.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/reports)
file(WRITE ${WORK}/program.sh [=[
#!/bin/sh
[ "$1" = --gtest_list_tests ] && [ "$2" = "--gtest_filter=Quote*:*Typed*" ] || exit 3
cat <<'EOF'
QuoteTest.
  ReadsTheClose
  SkipsWithoutANetwork
  DISABLED_ReadsTheVolume
Faults/QuoteFaultTest.
  EndsBySignal/NullDereference  # GetParam() = 40-byte object <A3-95 20-3D; 48-56>
  EndsBySignal/Abort  # GetParam() = 40-byte object <D1-05 18-71 EE-55>
QuoteTyped/DoublePoint.  # TypeParam = FormulaConfig<double, (char)46>
  Parses
DISABLED_QuoteOld.
  Reads
EOF
]=])
file(CHMOD ${WORK}/program.sh PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(report shard)  # shard, the names of the variables that hold its <testcase> entries
  # By name: a parameter's text holds entities ("&lt;"), whose ";" an argument list would take apart.
  set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n")
  foreach(entry ${ARGN})
    string(APPEND xml "    ${${entry}}\n")
  endforeach()
  file(WRITE ${WORK}/reports/shard${shard}.xml "${xml}</testsuites>\n")
endfunction()
set(close [=[<testcase name="ReadsTheClose" file="q.cpp" line="3" status="run" result="completed" time="0" classname="QuoteTest" />]=])
set(skipped [=[<testcase name="SkipsWithoutANetwork" file="q.cpp" line="9" status="run" result="skipped" time="0" classname="QuoteTest">
      <skipped message="no network"><![CDATA[q.cpp:9
no network]]></skipped>
    </testcase>]=])
set(null [=[<testcase name="EndsBySignal/NullDereference" value_param="40-byte object &lt;A3-95 20-3D 48-56&gt;" file="q.cpp" line="20" status="run" result="completed" time="0.076" classname="Faults/QuoteFaultTest" />]=])
set(abort [=[<testcase name="EndsBySignal/Abort" value_param="40-byte object &lt;D1-05 18-71 EE-55&gt;" file="q.cpp" line="20" status="run" result="completed" time="0.01" classname="Faults/QuoteFaultTest" />]=])
set(typed [=[<testcase name="Parses" type_param="FormulaConfig&lt;double, (char)46&gt;" file="q.cpp" line="30" status="run" result="completed" time="0" classname="QuoteTyped/DoublePoint" />]=])
set(abortNotRun [=[<testcase name="EndsBySignal/Abort" value_param="40-byte object &lt;D1-05&gt;" file="q.cpp" line="20" status="notrun" result="suppressed" time="0" classname="Faults/QuoteFaultTest" />]=])
set(disabled [=[<testcase name="DISABLED_ReadsTheVolume" file="q.cpp" line="5" status="notrun" result="suppressed" time="0" classname="QuoteTest" />]=])
set(unlisted [=[<testcase name="ReadsTheOpen" file="q.cpp" line="4" status="run" result="completed" time="0" classname="QuoteTest" />]=])

set(failures "")
function(expect name outcome)  # outcome: "passes" or the text the failure must hold
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${WORK}/program.sh "-DFILTER=Quote*:*Typed*"
    -DREPORTS=${WORK}/reports -P ${script} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  if(outcome STREQUAL "passes")
    if(NOT status EQUAL 0)
      list(APPEND failures "${name}: failed: ${out}")
    endif()
  elseif(status EQUAL 0 OR NOT out MATCHES "${outcome}")
    list(APPEND failures "${name}: ${status} '${out}', not a failure that says '${outcome}'")
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

report(0 close skipped disabled null)
report(1 abort typed)
expect("every case in one of two shards, one skipped" passes)
report(1 typed abortNotRun)
expect("a case the shard left unrun" "1 of the 5 selected cases .* ran in none of its 2 reporting shards.*EndsBySignal/Abort")
file(REMOVE ${WORK}/reports/shard1.xml)
expect("a shard without its report" "2 of the 5 selected cases .* ran in none of its 1 reporting.*Faults/QuoteFaultTest.EndsBySignal/Abort QuoteTyped/DoublePoint.Parses")
file(REMOVE ${WORK}/reports/shard0.xml)
expect("no report at all" "5 of the 5 selected cases")
report(0 close skipped null abort typed unlisted)
expect("a case the listing does not name" "ran cases that its listing does not name: QuoteTest.ReadsTheOpen")
file(REMOVE_RECURSE ${WORK})

if(failures)
  string(JOIN "\n" text ${failures})
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "a case that no shard ran fails the check")

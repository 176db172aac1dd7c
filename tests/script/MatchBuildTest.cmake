# The identity of a build that the program and its search helper share: the script that makes it, run as the build
# runs it, gives the build's own header; a change of any one of the sources of the two ends of their talk, or
# another build folder, gives another identity, so that the program refuses a helper of either. Run with
# `cmake -DSCRIPT=MatchBuild.cmake -DSALT=... -DSOURCES=a;b;... -DHEADER=<the build's header> -DWORK=folder -P`.
file(REMOVE_RECURSE ${WORK})
set(failures "")

function(identity_of salt sources result)
  execute_process(COMMAND ${CMAKE_COMMAND} -DOUTPUT=${WORK}/MatchBuild.h -DSALT=${salt} "-DSOURCES=${sources}"
    -P ${SCRIPT} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the script failed on ${sources}: ${err}")
  endif()
  file(READ ${WORK}/MatchBuild.h text)
  string(REGEX MATCH "kBuildIdentity = 0x[0-9a-f]+" found "${text}")
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

foreach(end retrieval/tools/tw-match.cpp retrieval/MatchProcess.cpp)
  if(NOT SOURCES MATCHES "/${end}(;|$)")
    list(APPEND failures "the identity does not follow ${end}, an end of the talk: ${SOURCES}")
  endif()
endforeach()

file(READ ${HEADER} text)
string(REGEX MATCH "kBuildIdentity = 0x[0-9a-f]+" built "${text}")
identity_of("${SALT}" "${SOURCES}" again)
if(NOT built OR NOT again STREQUAL built)
  list(APPEND failures "the script on the build's sources gives '${again}', the build '${built}'")
endif()

# Copies under the same names, each changed in turn by one line at its end: whatever else the script may read of
# a source, only its text differs.
set(copies "")
set(index 0)
foreach(source ${SOURCES})
  get_filename_component(name ${source} NAME)
  file(COPY ${source} DESTINATION ${WORK}/${index})
  list(APPEND copies ${WORK}/${index}/${name})
  math(EXPR index "${index} + 1")
endforeach()
identity_of("${SALT}" "${copies}" original)
foreach(copy ${copies})
  file(READ ${copy} text)
  file(APPEND ${copy} "// changed\n")
  identity_of("${SALT}" "${copies}" changed)
  file(WRITE ${copy} "${text}")
  if(changed STREQUAL original)
    list(APPEND failures "a change of ${copy} leaves the identity as it was (${original})")
  endif()
endforeach()
identity_of("${SALT}-another" "${copies}" otherFolder)
if(otherFolder STREQUAL original)
  list(APPEND failures "another build folder's text leaves the identity as it was (${original})")
endif()
file(REMOVE_RECURSE ${WORK})

if(failures)
  string(JOIN "\n" text ${failures})
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "the build identity follows every source of the helper's talk and the build folder")

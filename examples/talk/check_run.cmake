# Runs the example program as a newcomer does and checks what it promises:
# --help prints the usage without running, an unknown option is refused, and
# a whole run writes the video and leaves nothing in its temporary folder.
#   cmake -DEXAMPLE=<program> -DWORK=<empty scratch folder> -P check_run.cmake

function(expect what)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${what}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/tmp")

execute_process(COMMAND "${EXAMPLE}" --help WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect("--help did not print the usage" rc EQUAL 0 AND out MATCHES "^usage: vantrel-example ")
file(GLOB made LIST_DIRECTORIES true "${WORK}/*")
expect("--help made ${made}" made STREQUAL "${WORK}/tmp")

execute_process(COMMAND "${EXAMPLE}" --out WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect("an unknown option was not refused" rc EQUAL 2 AND err MATCHES "unknown option --out")
expect("an unknown option made a folder" NOT EXISTS "${WORK}/--out")

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${WORK}/tmp" "${EXAMPLE}" out
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect("the run failed (${rc})" rc EQUAL 0)
expect("the run did not say its answers are stood in for"
       out MATCHES "stood in for by loopback servers\nthat play back answers recorded")
expect("no video was written" EXISTS "${WORK}/out/Example.mp4")
expect("no captions were written" EXISTS "${WORK}/out/Example.srt")
# CMake's globbing matches names that start with a dot too.
file(GLOB left LIST_DIRECTORIES true "${WORK}/tmp/*")
expect("the run left ${left} behind" NOT left)

file(REMOVE_RECURSE "${WORK}")

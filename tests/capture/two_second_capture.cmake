# Makes the 2-second capture that the TwoSecondCapture tests only read (the setup of their
# ctest fixture): DIR/capture holds the capture, DIR/stderr.txt what the intro printed.
# cmake -DINTRO=<quorvane-intro> -DDIR=<folder> -P two_second_capture.cmake
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
execute_process(COMMAND "${INTRO}" --capture "${DIR}/capture" --seconds 2
                ERROR_FILE "${DIR}/stderr.txt" RESULT_VARIABLE code TIMEOUT 200)
if(NOT code EQUAL 0)
  file(READ "${DIR}/stderr.txt" said)
  file(REMOVE_RECURSE "${DIR}")
  message(FATAL_ERROR "the 2-second capture failed (${code}):\n${said}")
endif()

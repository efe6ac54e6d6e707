# Runs the program with one option and no screen at all (no DISPLAY, no
# WAYLAND_DISPLAY, no QT_QPA_PLATFORM): it must print what it is asked for and
# exit 0. Called by CTest with PROGRAM, OPTION and EXPECT (a regular expression
# the output must match).
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})
execute_process(COMMAND ${PROGRAM} ${OPTION}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} ${OPTION} ended with ${rc}\n${out}${err}")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "${PROGRAM} ${OPTION} printed\n${out}\nwhich does not match ${EXPECT}")
endif()

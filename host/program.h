// The program's work once the system has started it: read the command line,
// then show the version or the help, set up the service for an installer,
// or serve. Each system's entry point (main_posix.cpp, main_win32.cpp)
// hands it the command line's words as narrow text: on Windows in UTF-8.
#ifndef HOST_PROGRAM_H_
#define HOST_PROGRAM_H_

namespace host {

// Returns the exit status unless it serves, which ends the process itself.
// REQUIRES: main thread, before any other thread of the program starts.
int runProgram(int argc, const char* const* argv);

}  // namespace host

#endif  // HOST_PROGRAM_H_

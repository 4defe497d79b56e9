// The program's entry point on POSIX: the command line's bytes as they come.
#include "host/program.h"

int main(int argc, char** argv) { return host::runProgram(argc, argv); }

// The program's entry point on Windows: the wide command line, so that a
// path outside the ANSI code page (--data-folder, --config) arrives whole,
// in UTF-8, which the platform's wide calls turn back into UTF-16.
#include <string>
#include <vector>

#include "host/program.h"
#include "platform/wide_path_win32.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> words;
  for (int index = 0; index < argc; ++index) {
    words.push_back(platform::utf8Text(argv[index]));
  }
  std::vector<const char*> pointers;
  for (const std::string& word : words) pointers.push_back(word.c_str());
  pointers.push_back(nullptr);
  return host::runProgram(argc, pointers.data());
}

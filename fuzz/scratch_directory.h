// Set-up shared by the fuzz targets, which run the service's code in their
// own process: a scratch directory to work in, and standard output silenced.
// libFuzzer reads and writes the paths on its command line relative to the
// directory the target was started in, so the targets change directory only
// for the moment they need to.
#ifndef FUZZ_SCRATCH_DIRECTORY_H_
#define FUZZ_SCRATCH_DIRECTORY_H_

#include <string>

namespace fuzzing {

// The absolute path of this process's scratch directory, made by the first
// call and removed with everything in it when the process exits normally.
// The first call also sends standard output, where the service's console
// lines go, to /dev/null, so that libFuzzer's lines on standard error stand
// alone. Aborts when the directory cannot be made. Main thread.
const std::string& scratchDirectory();

// While it lives, the current directory is the scratch directory, for code
// that works in the current directory; the one before comes back after.
// Aborts when either change fails. Main thread.
class InScratchDirectory final {
 public:
  InScratchDirectory();
  ~InScratchDirectory();
  InScratchDirectory(const InScratchDirectory&) = delete;
  InScratchDirectory& operator=(const InScratchDirectory&) = delete;

 private:
  int previous_;  // descriptor of the directory to return to
};

}  // namespace fuzzing

#endif  // FUZZ_SCRATCH_DIRECTORY_H_

// A managed Chromium policy for the length of one test. Debian's Chromium
// reads every JSON file in its system policy folder at start, for every
// user of the machine, so the policy is written as a file of its own,
// removed again with the folders that were made for it, and a lock keeps
// the policies of tests running at the same time from meeting.
#ifndef TESTS_SUPPORT_BROWSER_POLICY_H_
#define TESTS_SUPPORT_BROWSER_POLICY_H_

#include <string>
#include <vector>

namespace testing_support {

class ManagedBrowserPolicy final {
 public:
  // Waits for the lock, then writes `json` (an object of policies) into the
  // folder, making the folder where it is missing. On failure (the tests do
  // not run as root) nothing is left behind and failure() says why.
  explicit ManagedBrowserPolicy(const std::string& json);
  // Removes the file and the folders made for it, and releases the lock.
  ~ManagedBrowserPolicy();
  ManagedBrowserPolicy(const ManagedBrowserPolicy&) = delete;
  ManagedBrowserPolicy& operator=(const ManagedBrowserPolicy&) = delete;

  bool written() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }

 private:
  void undo();

  int lock_ = -1;
  std::string file_;
  std::vector<std::string> madeFolders_;
  std::string failure_;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_BROWSER_POLICY_H_

// windows.h first: the others use its types.
// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include "platform/private_file.h"
#include "platform/wide_path_win32.h"

namespace platform {
namespace {

// Full control for SYSTEM and the administrators, read for the service's
// account when there is one; protected (P), so that nothing of the folder's
// access list is inherited, as the security descriptor string format
// documents.
std::string accessList(const PrivateReaders& readers) {
  std::string sddl = "D:P(A;;FA;;;SY)(A;;FA;;;BA)";
  if (!readers.serviceAccountSid.empty()) {
    sddl += "(A;;FR;;;" + readers.serviceAccountSid + ")";
  }
  return sddl;
}

bool writeAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                   &written, nullptr) &&
         written == bytes.size() && FlushFileBuffers(file);
}

}  // namespace

bool writePrivateFile(const std::string& path, const std::string& bytes,
                      const PrivateReaders& readers, int* error) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
          accessList(readers).c_str(), SDDL_REVISION_1,
          &attributes.lpSecurityDescriptor, nullptr)) {
    *error = static_cast<int>(GetLastError());
    return false;
  }
  std::wstring target = widePath(path);
  std::wstring fresh = target + L".new";
  // A file's access list is set when it is created, never when an existing
  // one is overwritten: so always a new file, moved over the old one, whose
  // list goes with it.
  DeleteFileW(fresh.c_str());
  HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, &attributes,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD failure = GetLastError();
  LocalFree(attributes.lpSecurityDescriptor);
  if (file == INVALID_HANDLE_VALUE) {
    *error = static_cast<int>(failure);
    return false;
  }
  bool written = writeAll(file, bytes);
  failure = GetLastError();
  CloseHandle(file);
  if (written &&
      MoveFileExW(fresh.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  if (written) failure = GetLastError();
  DeleteFileW(fresh.c_str());
  *error = static_cast<int>(failure);
  return false;
}

}  // namespace platform

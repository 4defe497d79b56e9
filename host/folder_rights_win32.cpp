// windows.h first: the others use its types.
// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include "host/folder_rights_win32.h"

#include <memory>
#include <string>
#include <vector>

namespace host {
namespace {

// SIDs whose holders administer the machine anyway.
constexpr const wchar_t* kAdministeringSids[] = {
    L"S-1-5-18",      // SYSTEM
    L"S-1-5-32-544",  // Administrators
    // NT SERVICE\TrustedInstaller, which owns the system's own files.
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
};

// What lets an account change an object, its rights or its owner.
constexpr DWORD kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA |
                                  FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                  FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                  WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};
using Descriptor = std::unique_ptr<void, LocalFreer>;

DWORD toDescriptor(const std::wstring& rights, Descriptor* descriptor) {
  PSECURITY_DESCRIPTOR made = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          rights.c_str(), SDDL_REVISION_1, &made, nullptr)) {
    return GetLastError();
  }
  descriptor->reset(made);
  return ERROR_SUCCESS;
}

std::wstring sidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return L"";
  std::wstring copy = text;
  LocalFree(text);
  return copy;
}

bool administers(PSID sid, const std::wstring& trustedSid) {
  std::wstring text = sidText(sid);
  for (const wchar_t* administering : kAdministeringSids) {
    if (text == administering) return true;
  }
  return !trustedSid.empty() && text == trustedSid;
}

// The SID and DACL a descriptor gives; false when it gives no owner.
bool ownerAndDacl(PSECURITY_DESCRIPTOR descriptor, PSID* owner, PACL* dacl,
                  BOOL* daclPresent) {
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor, owner, &defaulted) ||
      *owner == nullptr) {
    return false;
  }
  return GetSecurityDescriptorDacl(descriptor, daclPresent, dacl, &defaulted) !=
         0;
}

bool isLink(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

DWORD resetChildren(const std::wstring& folder, PSID owner, PACL emptyDacl);

// Gives `path` administrators as owner and only the rights it inherits; then
// the same for what it holds, unless it is a link.
DWORD resetToInherited(const std::wstring& path, PSID owner, PACL emptyDacl,
                       bool isFolder) {
  std::wstring name = path;
  DWORD error = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION |
                                          DACL_SECURITY_INFORMATION |
                                          UNPROTECTED_DACL_SECURITY_INFORMATION,
                                      owner, nullptr, emptyDacl, nullptr);
  if (error != ERROR_SUCCESS || !isFolder) return error;
  return resetChildren(path, owner, emptyDacl);
}

DWORD resetChildren(const std::wstring& folder, PSID owner, PACL emptyDacl) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
  }
  DWORD error = ERROR_SUCCESS;
  do {
    std::wstring child = found.cFileName;
    if (child == L"." || child == L"..") continue;
    bool childIsFolder =
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        !isLink(found.dwFileAttributes);
    error = resetToInherited(folder + L"\\" + child, owner, emptyDacl,
                             childIsFolder);
  } while (error == ERROR_SUCCESS && FindNextFileW(search, &found));
  if (error == ERROR_SUCCESS && GetLastError() != ERROR_NO_MORE_FILES) {
    error = GetLastError();
  }
  FindClose(search);
  return error;
}

// `dacl` (null for none) with Modify for `sid` added, inherited by what a
// folder holds, in `merged` (LocalFree() it). An explicit entry of the same
// kind already there for `sid` is widened, never doubled; the new entry
// follows the explicit deny entries, as Windows orders them. Built here, as
// SetEntriesInAcl() does not merge everywhere (Wine's adds a second entry).
DWORD withModifyFor(PACL dacl, const std::wstring& sid, PACL* merged) {
  PSID grantee = nullptr;
  if (!ConvertStringSidToSidW(sid.c_str(), &grantee)) return GetLastError();
  std::unique_ptr<void, LocalFreer> granteeOwner(grantee);
  constexpr BYTE kInherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  constexpr BYTE kPlacement =
      kInherited | INHERIT_ONLY_ACE | NO_PROPAGATE_INHERIT_ACE | INHERITED_ACE;
  DWORD mask = kModifyRights;
  std::vector<ACE_HEADER*> denies;
  std::vector<ACE_HEADER*> others;
  DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(grantee);
  for (DWORD index = 0; dacl != nullptr && index < dacl->AceCount; ++index) {
    void* entry = nullptr;
    if (!GetAce(dacl, index, &entry)) return GetLastError();
    auto* header = static_cast<ACE_HEADER*>(entry);
    bool explicitEntry = (header->AceFlags & INHERITED_ACE) == 0;
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE &&
        (header->AceFlags & kPlacement) == kInherited) {
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
      if (EqualSid(&allowed->SidStart, grantee)) {
        mask |= allowed->Mask;
        continue;
      }
    }
    if (explicitEntry && header->AceType == ACCESS_DENIED_ACE_TYPE) {
      denies.push_back(header);
    } else {
      others.push_back(header);
    }
    size += header->AceSize;
  }
  auto* acl = static_cast<PACL>(LocalAlloc(LPTR, size));
  if (acl == nullptr) return GetLastError();
  BYTE revision = dacl != nullptr && dacl->AclRevision > ACL_REVISION
                      ? dacl->AclRevision
                      : ACL_REVISION;
  bool built = InitializeAcl(acl, size, revision);
  for (ACE_HEADER* header : denies) {
    built = built && AddAce(acl, revision, MAXDWORD, header, header->AceSize);
  }
  built =
      built && AddAccessAllowedAceEx(acl, revision, kInherited, mask, grantee);
  for (ACE_HEADER* header : others) {
    built = built && AddAce(acl, revision, MAXDWORD, header, header->AceSize);
  }
  if (!built) {
    DWORD error = GetLastError();
    LocalFree(acl);
    return error;
  }
  *merged = acl;
  return ERROR_SUCCESS;
}

DWORD enablePrivilege(HANDLE token, const wchar_t* name) {
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid) ||
      !AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) {
    return GetLastError();
  }
  // Success with ERROR_NOT_ALL_ASSIGNED when the token lacks it.
  return GetLastError();
}

}  // namespace

std::wstring dataFolderRights(const std::wstring& serviceSid) {
  return L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;" +
         serviceSid + L")";
}

DWORD createFolderWithRights(const std::wstring& folder,
                             const std::wstring& rights) {
  Descriptor descriptor;
  DWORD error = toDescriptor(rights, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
  if (!CreateDirectoryW(folder.c_str(), &attributes)) return GetLastError();
  return ERROR_SUCCESS;
}

DWORD takeOverFolder(const std::wstring& folder, const std::wstring& rights) {
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
  if (isLink(attributes)) return ERROR_CANT_ACCESS_FILE;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
  Descriptor descriptor;
  DWORD error = toDescriptor(rights, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE;
  if (!ownerAndDacl(descriptor.get(), &owner, &dacl, &present) || !present) {
    return ERROR_INVALID_SECURITY_DESCR;
  }
  // The owner first: until it is ours, the folder's old owner may change
  // its rights back.
  std::wstring name = folder;
  error = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION |
                                    DACL_SECURITY_INFORMATION |
                                    PROTECTED_DACL_SECURITY_INFORMATION,
                                owner, nullptr, dacl, nullptr);
  if (error != ERROR_SUCCESS) return error;
  ACL empty;
  if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return GetLastError();
  return resetChildren(folder, owner, &empty);
}

DWORD setProtectedRights(const std::wstring& folder,
                         const std::wstring& rights) {
  Descriptor descriptor;
  DWORD error = toDescriptor(rights, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl,
                                 &defaulted) ||
      !present) {
    return ERROR_INVALID_SECURITY_DESCR;
  }
  std::wstring name = folder;
  return SetNamedSecurityInfoW(
      name.data(), SE_FILE_OBJECT,
      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
      nullptr, dacl, nullptr);
}

DWORD grantModify(const std::wstring& folder, const std::wstring& sid) {
  std::wstring name = folder;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  Descriptor descriptorOwner(descriptor);
  PACL merged = nullptr;
  error = withModifyFor(dacl, sid, &merged);
  if (error != ERROR_SUCCESS) return error;
  std::unique_ptr<void, LocalFreer> mergedOwner(merged);
  return SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION, nullptr, nullptr,
                               merged, nullptr);
}

DWORD rightsWithModify(const std::wstring& rights, const std::wstring& sid,
                       std::wstring* merged) {
  Descriptor descriptor;
  DWORD error = toDescriptor(rights, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl,
                                 &defaulted)) {
    return GetLastError();
  }
  PACL mergedDacl = nullptr;
  error = withModifyFor(present ? dacl : nullptr, sid, &mergedDacl);
  if (error != ERROR_SUCCESS) return error;
  std::unique_ptr<void, LocalFreer> mergedOwner(mergedDacl);
  SECURITY_DESCRIPTOR result;
  if (!InitializeSecurityDescriptor(&result, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&result, TRUE, mergedDacl, FALSE)) {
    return GetLastError();
  }
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
          &result, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
          nullptr)) {
    return GetLastError();
  }
  *merged = text;
  LocalFree(text);
  return ERROR_SUCCESS;
}

DWORD enableOwnershipPrivileges() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) {
    return GetLastError();
  }
  DWORD error = enablePrivilege(token, L"SeTakeOwnershipPrivilege");
  if (error == ERROR_SUCCESS)
    error = enablePrivilege(token, L"SeRestorePrivilege");
  CloseHandle(token);
  return error;
}

bool changeableByOthers(const std::wstring& rights,
                        const std::wstring& trustedSid) {
  Descriptor descriptor;
  if (toDescriptor(rights, &descriptor) != ERROR_SUCCESS) return false;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE;
  // The owner may always change the rights.
  if (!ownerAndDacl(descriptor.get(), &owner, &dacl, &present) ||
      !administers(owner, trustedSid)) {
    return true;
  }
  if (!present || dacl == nullptr) return true;
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* entry = nullptr;
    if (!GetAce(dacl, index, &entry)) return true;
    auto* header = static_cast<ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE ||
        (header->AceFlags & INHERIT_ONLY_ACE) != 0) {
      continue;
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & kChangingRights) != 0 &&
        !administers(&allowed->SidStart, trustedSid)) {
      return true;
    }
  }
  return false;
}

std::wstring processUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  std::wstring sid;
  if (size > 0 &&
      GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
    sid = sidText(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
  }
  CloseHandle(token);
  return sid;
}

DWORD readRights(const std::wstring& path, std::wstring* rights) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = GetNamedSecurityInfoW(
      path.c_str(), SE_FILE_OBJECT,
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
      nullptr, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  Descriptor owner(descriptor);
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1,
          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
          nullptr)) {
    return GetLastError();
  }
  *rights = text;
  LocalFree(text);
  return ERROR_SUCCESS;
}

}  // namespace host

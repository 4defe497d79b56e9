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

// Opens `path` for a take-over, with `access`: never through a link, and
// with the rights that SeTakeOwnershipPrivilege and SeRestorePrivilege give
// whatever its DACL says, so that the descriptor set is that of the object
// inspected. Rights on the descriptor share with every open of the file
// (the running service's logs).
HANDLE openForTakeOver(const std::wstring& path, DWORD access) {
  return CreateFileW(path.c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                     nullptr);
}

constexpr DWORD kTakeOverAccess =
    READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES;

// Removes the name `path`, not what a link leads to.
DWORD removeName(const std::wstring& path) {
  HANDLE name = openForTakeOver(path, DELETE);
  if (name == INVALID_HANDLE_VALUE) return GetLastError();
  FILE_DISPOSITION_INFO remove{TRUE};
  DWORD error = ERROR_SUCCESS;
  if (!SetFileInformationByHandle(name, FileDispositionInfo, &remove,
                                  sizeof remove)) {
    error = GetLastError();
  }
  CloseHandle(name);
  return error;
}

// The DACL that a new file (or folder, when `isFolder`) inherits from the
// inheritable entries of `parent`, as Windows computes it.
DWORD inheritedDacl(PACL parent, bool isFolder, std::vector<BYTE>* acl) {
  std::vector<std::vector<BYTE>> entries;
  DWORD size = sizeof(ACL);
  for (DWORD index = 0; index < parent->AceCount; ++index) {
    void* entry = nullptr;
    if (!GetAce(parent, index, &entry)) return GetLastError();
    auto* header = static_cast<ACE_HEADER*>(entry);
    BYTE flags = header->AceFlags;
    bool propagates = (flags & NO_PROPAGATE_INHERIT_ACE) == 0;
    BYTE inherited = INHERITED_ACE;
    if (isFolder && (flags & CONTAINER_INHERIT_ACE) != 0) {
      if (propagates) {
        inherited |= flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
      }
    } else if (isFolder && (flags & OBJECT_INHERIT_ACE) != 0 && propagates) {
      inherited |= OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE;
    } else if (isFolder || (flags & OBJECT_INHERIT_ACE) == 0) {
      continue;
    }
    auto* bytes = static_cast<BYTE*>(entry);
    entries.emplace_back(bytes, bytes + header->AceSize);
    reinterpret_cast<ACE_HEADER*>(entries.back().data())->AceFlags = inherited;
    size += header->AceSize;
  }
  acl->assign(size, 0);
  auto* made = reinterpret_cast<PACL>(acl->data());
  if (!InitializeAcl(made, size, ACL_REVISION)) return GetLastError();
  for (std::vector<BYTE>& entry : entries) {
    if (!AddAce(made, ACL_REVISION, MAXDWORD, entry.data(),
                static_cast<DWORD>(entry.size()))) {
      return GetLastError();
    }
  }
  return ERROR_SUCCESS;
}

// Gives the object `file` is open on `owner` and `dacl`, as they stand:
// unlike SetNamedSecurityInfo(), this neither follows a name again nor
// passes anything on to what a folder holds.
DWORD setRightsThrough(HANDLE file, PSID owner, PACL dacl,
                       SECURITY_DESCRIPTOR_CONTROL control) {
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeSecurityDescriptor(&descriptor,
                                    SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&descriptor, owner, FALSE) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE) ||
      !SetSecurityDescriptorControl(
          &descriptor, SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED, control) ||
      !SetKernelObjectSecurity(
          file, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          &descriptor)) {
    return GetLastError();
  }
  return ERROR_SUCCESS;
}

DWORD takeOverChildren(const std::wstring& folder, PSID owner, PACL dacl);

// Takes `path` over with what `parentDacl` passes on to it. A link (its
// rights are those of what it leads to, elsewhere) or a file with more than
// one name (a hard link, the same) is removed instead.
DWORD takeOverChild(const std::wstring& path, PSID owner, PACL parentDacl) {
  HANDLE file = openForTakeOver(path, kTakeOverAccess);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  BY_HANDLE_FILE_INFORMATION information;
  DWORD error = ERROR_SUCCESS;
  bool isFolder = false;
  std::vector<BYTE> dacl;
  if (!GetFileInformationByHandle(file, &information)) {
    error = GetLastError();
  } else {
    bool link = isLink(information.dwFileAttributes);
    isFolder =
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !link;
    if (link || (!isFolder && information.nNumberOfLinks > 1)) {
      isFolder = false;
      error = removeName(path);
    } else {
      error = inheritedDacl(parentDacl, isFolder, &dacl);
      if (error == ERROR_SUCCESS) {
        error =
            setRightsThrough(file, owner, reinterpret_cast<PACL>(dacl.data()),
                             SE_DACL_AUTO_INHERITED);
      }
    }
  }
  CloseHandle(file);
  if (error != ERROR_SUCCESS || !isFolder) return error;
  return takeOverChildren(path, owner, reinterpret_cast<PACL>(dacl.data()));
}

DWORD takeOverChildren(const std::wstring& folder, PSID owner, PACL dacl) {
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
    error = takeOverChild(folder + L"\\" + child, owner, dacl);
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

// The DACL of `rights`, null when it has none; `descriptor` holds it.
DWORD daclOf(const std::wstring& rights, Descriptor* descriptor, PACL* dacl) {
  DWORD error = toDescriptor(rights, descriptor);
  if (error != ERROR_SUCCESS) return error;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorDacl(descriptor->get(), &present, dacl,
                                 &defaulted)) {
    return GetLastError();
  }
  if (!present) *dacl = nullptr;
  return ERROR_SUCCESS;
}

// `dacl` with the `control` bits as SDDL, in `text`.
DWORD daclText(PACL dacl, SECURITY_DESCRIPTOR_CONTROL control,
               std::wstring* text) {
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeSecurityDescriptor(&descriptor,
                                    SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE) ||
      !SetSecurityDescriptorControl(&descriptor, control, control)) {
    return GetLastError();
  }
  wchar_t* made = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
          &descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &made,
          nullptr)) {
    return GetLastError();
  }
  *text = made;
  LocalFree(made);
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
  Descriptor descriptor;
  DWORD error = toDescriptor(rights, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE;
  if (!ownerAndDacl(descriptor.get(), &owner, &dacl, &present) || !present ||
      dacl == nullptr) {
    return ERROR_INVALID_SECURITY_DESCR;
  }
  HANDLE handle = openForTakeOver(folder, kTakeOverAccess);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) {
    error = GetLastError();
  } else if (isLink(information.dwFileAttributes)) {
    error = ERROR_CANT_ACCESS_FILE;
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = ERROR_DIRECTORY;
  } else {
    // Owner and rights in one step: from then on the old owner can open
    // nothing in it.
    error = setRightsThrough(handle, owner, dacl,
                             SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED);
  }
  CloseHandle(handle);
  if (error != ERROR_SUCCESS) return error;
  return takeOverChildren(folder, owner, dacl);
}

DWORD setProtectedRights(const std::wstring& folder,
                         const std::wstring& rights) {
  Descriptor descriptor;
  PACL dacl = nullptr;
  DWORD error = daclOf(rights, &descriptor, &dacl);
  if (error != ERROR_SUCCESS) return error;
  if (dacl == nullptr) return ERROR_INVALID_SECURITY_DESCR;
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
  PACL dacl = nullptr;
  DWORD error = daclOf(rights, &descriptor, &dacl);
  if (error != ERROR_SUCCESS) return error;
  PACL mergedDacl = nullptr;
  error = withModifyFor(dacl, sid, &mergedDacl);
  if (error != ERROR_SUCCESS) return error;
  std::unique_ptr<void, LocalFreer> mergedOwner(mergedDacl);
  return daclText(mergedDacl, 0, merged);
}

DWORD inheritedRights(const std::wstring& rights, bool isFolder,
                      std::wstring* inherited) {
  Descriptor descriptor;
  PACL dacl = nullptr;
  DWORD error = daclOf(rights, &descriptor, &dacl);
  if (error != ERROR_SUCCESS) return error;
  if (dacl == nullptr) return ERROR_INVALID_SECURITY_DESCR;
  std::vector<BYTE> acl;
  error = inheritedDacl(dacl, isFolder, &acl);
  if (error != ERROR_SUCCESS) return error;
  return daclText(reinterpret_cast<PACL>(acl.data()), SE_DACL_AUTO_INHERITED,
                  inherited);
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

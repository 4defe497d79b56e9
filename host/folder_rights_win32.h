// The access rights of the service's folders and files on Windows: the data
// folder made private to SYSTEM, administrators and the service's own
// account, the program's folder closed to changes by users, the driver's
// working directories opened to the service's account, and the checks the
// service makes at start. Rights are written as SDDL texts. Every function
// returns the system's error code, ERROR_SUCCESS (0) on success, unless it
// says otherwise. Thread-safe.
#ifndef HOST_FOLDER_RIGHTS_WIN32_H_
#define HOST_FOLDER_RIGHTS_WIN32_H_

#include <windows.h>

#include <string>

namespace host {

// The program's folder: full control for SYSTEM and administrators, read
// and execute for users, inherited by what it holds; protected, so that the
// rights of the folder it is in (C:\ lets any user add files) do not apply.
constexpr wchar_t kProgramFolderRights[] =
    L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// The rights that let an account create, change and delete files in a
// folder and what it holds, but not change their rights or owner (Modify).
constexpr DWORD kModifyRights = 0x1301bf;

// The data folder's rights: owned by administrators; full control for
// SYSTEM and administrators, Modify for `serviceSid` (an SDDL SID), nothing
// for anyone else; protected and inherited by everything in it.
std::wstring dataFolderRights(const std::wstring& serviceSid);

// Creates `folder` with `rights` in the one call, so that nobody can open
// it between its creation and its rights. ERROR_ALREADY_EXISTS when
// something of that name is there.
DWORD createFolderWithRights(const std::wstring& folder,
                             const std::wstring& rights);

// Makes the owner `rights` names (administrators) the owner of `folder`
// and gives it the protected DACL of `rights`; then gives everything in it
// that owner and only the rights it inherits, dropping any that someone set
// on it. Each name is opened without following it, and its descriptor set
// through that handle: a folder that is a link (a junction, a symbolic
// link) is refused with ERROR_CANT_ACCESS_FILE, and a link or a file with
// more than one name inside it is removed, never followed, since its
// rights are those of a file elsewhere. REQUIRES: the caller may take
// ownership and restore files (an administrator or SYSTEM, after
// enableOwnershipPrivileges()).
DWORD takeOverFolder(const std::wstring& folder, const std::wstring& rights);

// Replaces the DACL of `folder` with the protected one in `rights`; the
// owner stays. What the folder holds inherits the new entries.
DWORD setProtectedRights(const std::wstring& folder,
                         const std::wstring& rights);

// Adds Modify for `sid` (an SDDL SID) to the rights of `folder`, inherited
// by what it holds, keeping every entry already there; an entry for `sid`
// that is there is widened, never doubled.
DWORD grantModify(const std::wstring& folder, const std::wstring& sid);

// `rights` (SDDL with a DACL) as grantModify() leaves them, the DACL alone,
// in `merged`.
DWORD rightsWithModify(const std::wstring& rights, const std::wstring& sid,
                       std::wstring* merged);

// The DACL, as SDDL in `inherited`, that a file (a folder when `isFolder`)
// inherits in a folder with `rights` (SDDL with a DACL): what
// takeOverFolder() gives everything in the folder.
DWORD inheritedRights(const std::wstring& rights, bool isFolder,
                      std::wstring* inherited);

// Enables, in the calling process's token, the privileges that taking a
// folder over needs (SeTakeOwnershipPrivilege, SeRestorePrivilege).
DWORD enableOwnershipPrivileges();

// True when an account other than SYSTEM, administrators, TrustedInstaller
// and `trustedSid` (an SDDL SID; empty for none) can change what the
// descriptor `rights` (SDDL, with owner and DACL) protects: it owns it,
// there is no DACL, or an entry that applies to the object itself allows it
// to write, append, delete, change the rights or take ownership.
// Deny entries are not weighed: an allow entry for another account is
// taken as a way in. False for a text that is no descriptor.
bool changeableByOthers(const std::wstring& rights,
                        const std::wstring& trustedSid);

// The SID of the account this process runs as, in SDDL form; empty when
// the system does not say.
std::wstring processUserSid();

// The owner and DACL of `path` as SDDL, in `rights`.
DWORD readRights(const std::wstring& path, std::wstring* rights);

}  // namespace host

#endif  // HOST_FOLDER_RIGHTS_WIN32_H_

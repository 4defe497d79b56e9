// The rights the set-up writes on the service's folders, read back as the
// system stores them, and the service's checks of who may change a file.
// Wine (8.0) keeps no descriptor on a file: it takes the calls, maps the
// rights to Unix permission bits and reports an owner and DACL made up from
// those. Under Wine these tests therefore check that each call is taken,
// and show every decision (who may change a file, how a grant merges)
// against descriptors that the test sets itself; the read-back of what was
// written holds on Windows only.
#include "host/folder_rights_win32.h"

#include <gtest/gtest.h>

#include <string>

#include "host/service_sid.h"
#include "platform/wide_path_win32.h"
#include "tests/platform/under_wine.h"
#include "tests/support/temp_dir.h"

namespace host {
namespace {

using testing_support::TempDir;

std::wstring wide(const std::string& path) { return platform::widePath(path); }

std::wstring rightsOf(const std::string& path) {
  std::wstring rights;
  EXPECT_EQ(readRights(wide(path), &rights), 0u) << path;
  return rights;
}

// Whether what a program writes on a file is what it reads back.
bool filesKeepTheirRights() { return !testing_support::runningUnderWine(); }

TEST(FolderRightsTest, DataFolderIsMadeWithItsRightsAndReadsThemBack) {
  TempDir dir;
  std::wstring sid = wide(serviceSid("Varnolt"));
  std::string folder = dir.file("data");
  ASSERT_EQ(createFolderWithRights(wide(folder), dataFolderRights(sid)), 0u);
  EXPECT_FALSE(changeableByOthers(dataFolderRights(sid), sid));
  if (filesKeepTheirRights()) {
    EXPECT_EQ(rightsOf(folder), dataFolderRights(sid));
  }
  // Made once only: a folder that is there is never taken as made.
  EXPECT_EQ(createFolderWithRights(wide(folder), dataFolderRights(sid)),
            static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

TEST(FolderRightsTest, TakeOverMakesAdministratorsOwnAFolderAUserMade) {
  TempDir dir;
  std::wstring sid = wide(serviceSid("Varnolt"));
  std::string folder = dir.file("data");
  // As a user could leave it: owned by users, open to them, with a planted
  // configuration that keeps rights of its own.
  const std::wstring userMade = L"O:BUD:P(A;OICI;FA;;;BU)(A;OICI;FA;;;WD)";
  ASSERT_EQ(createFolderWithRights(wide(folder), userMade), 0u);
  std::string planted = folder + "\\Varnolt.exe.config";
  testing_support::writeFile(planted, "<configuration/>");
  const std::wstring plantedRights = L"D:P(A;;FA;;;WD)";
  ASSERT_EQ(setProtectedRights(wide(planted), plantedRights), 0u);
  EXPECT_TRUE(changeableByOthers(userMade, sid));
  EXPECT_TRUE(changeableByOthers(L"O:BU" + plantedRights, sid));

  enableOwnershipPrivileges();
  ASSERT_EQ(takeOverFolder(wide(folder), dataFolderRights(sid)), 0u);
  if (!filesKeepTheirRights()) return;
  EXPECT_EQ(rightsOf(folder), dataFolderRights(sid));
  std::wstring child = rightsOf(planted);
  EXPECT_EQ(child.rfind(L"O:BA", 0), 0u) << child;
  EXPECT_EQ(child.find(L"WD"), std::wstring::npos) << child;
  EXPECT_FALSE(changeableByOthers(child, sid)) << child;
}

// Everything in a taken-over folder gets what Windows would give a file or
// folder made there, and a hard link planted there (its rights are another
// file's) is removed.
TEST(FolderRightsTest, TakeOverGivesWhatIsInsideTheFolderOnlyInheritedRights) {
  std::wstring sid = wide(serviceSid("Varnolt"));
  const std::wstring passed =
      L"(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1301bf;;;" + sid + L")";
  const std::wstring passedToFolders =
      L"(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1301bf;;;" + sid + L")";
  std::wstring file;
  ASSERT_EQ(inheritedRights(dataFolderRights(sid), false, &file), 0u);
  EXPECT_EQ(file, L"D:AI" + passed);
  std::wstring folder;
  ASSERT_EQ(inheritedRights(dataFolderRights(sid), true, &folder), 0u);
  EXPECT_EQ(folder, L"D:AI" + passedToFolders);
  // What only files inherit reaches a folder as inherit-only; what is not
  // inheritable reaches neither.
  std::wstring mixed;
  ASSERT_EQ(inheritedRights(L"D:(A;OI;FA;;;BU)(A;;FA;;;WD)", true, &mixed), 0u);
  EXPECT_EQ(mixed, L"D:AI(A;OIIOID;FA;;;BU)");
  ASSERT_EQ(inheritedRights(L"D:(A;CI;FA;;;BU)", false, &mixed), 0u);
  EXPECT_EQ(mixed, L"D:AI");

  TempDir dir;
  std::string data = dir.file("data");
  ASSERT_EQ(createFolderWithRights(wide(data), L"O:BUD:(A;OICI;FA;;;WD)"), 0u);
  ASSERT_EQ(
      createFolderWithRights(wide(data + "\\logs"), L"O:BUD:P(A;OICI;FA;;;WD)"),
      0u);
  testing_support::writeFile(data + "\\logs\\RECV.log", "kept");
  std::string elsewhere = dir.file("elsewhere.txt");
  testing_support::writeFile(elsewhere, "not ours");
  ASSERT_TRUE(CreateHardLinkW(wide(data + "\\planted.txt").c_str(),
                              wide(elsewhere).c_str(), nullptr));

  enableOwnershipPrivileges();
  ASSERT_EQ(takeOverFolder(wide(data), dataFolderRights(sid)), 0u);
  EXPECT_FALSE(testing_support::fileExists(data + "\\planted.txt"));
  EXPECT_EQ(testing_support::readFile(elsewhere), "not ours");
  EXPECT_EQ(testing_support::readFile(data + "\\logs\\RECV.log"), "kept");
  if (!filesKeepTheirRights()) return;
  EXPECT_EQ(rightsOf(data + "\\logs"), L"O:BAD:AI" + passedToFolders);
  EXPECT_EQ(rightsOf(data + "\\logs\\RECV.log"), L"O:BAD:AI" + passed);
}

TEST(FolderRightsTest, TakeOverRefusesWhatIsNoFolder) {
  TempDir dir;
  std::string file = dir.file("data");
  testing_support::writeFile(file, "");
  EXPECT_EQ(takeOverFolder(wide(file), dataFolderRights(L"S-1-5-18")),
            static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_EQ(
      takeOverFolder(wide(dir.file("missing")), dataFolderRights(L"S-1-5-18")),
      static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(FolderRightsTest, ProgramFolderIsClosedToUsersChanges) {
  TempDir dir;
  std::string folder = dir.file("program");
  // As a folder made under C:\ is: Authenticated Users may change it.
  ASSERT_EQ(
      createFolderWithRights(
          wide(folder),
          L"O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;AU)"),
      0u);
  ASSERT_EQ(setProtectedRights(wide(folder), kProgramFolderRights), 0u);
  if (filesKeepTheirRights()) {
    EXPECT_EQ(rightsOf(folder), std::wstring(L"O:BA") + kProgramFolderRights);
  }
}

TEST(FolderRightsTest, GrantToAWorkingDirectoryKeepsItsEntriesAndIsNotDoubled) {
  std::wstring sid = wide(serviceSid("Varnolt"));
  const std::wstring before = L"D:(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
  std::wstring once;
  ASSERT_EQ(rightsWithModify(before, sid, &once), 0u);
  // Again, as every upgrade's set-up does.
  std::wstring twice;
  ASSERT_EQ(rightsWithModify(once, sid, &twice), 0u);
  EXPECT_EQ(twice, once);
  EXPECT_NE(once.find(L"(A;OICI;FA;;;BA)"), std::wstring::npos) << once;
  EXPECT_NE(once.find(L"(A;OICI;0x1200a9;;;BU)"), std::wstring::npos) << once;
  EXPECT_NE(once.find(L"(A;OICI;0x1301bf;;;" + sid + L")"), std::wstring::npos)
      << once;
  // A narrower entry for the account already there is widened.
  std::wstring widened;
  ASSERT_EQ(
      rightsWithModify(L"D:(A;OICI;0x1200a9;;;" + sid + L")", sid, &widened),
      0u);
  EXPECT_EQ(widened, L"D:(A;OICI;0x1301bf;;;" + sid + L")");

  TempDir dir;
  std::string folder = dir.file("printer1");
  ASSERT_EQ(createFolderWithRights(wide(folder), L"O:BA" + before), 0u);
  ASSERT_EQ(grantModify(wide(folder), sid), 0u);
  if (filesKeepTheirRights()) {
    std::wstring after = rightsOf(folder);
    EXPECT_NE(after.find(L"(A;OICI;0x1301bf;;;" + sid + L")"),
              std::wstring::npos)
        << after;
  }
}

TEST(FolderRightsTest, ChangeableByOthersWeighsOwnerAndEveryAllowEntry) {
  const std::wstring service = wide(serviceSid("Varnolt"));
  struct Case {
    const char* what;
    std::wstring rights;
    std::wstring trusted;
    bool changeable;
  } cases[] = {
      {"the program folder's rights",
       std::wstring(L"O:BA") + kProgramFolderRights, L"", false},
      {"owned by TrustedInstaller, as Program Files is",
       L"O:" + wide(serviceSid("TrustedInstaller")) + L"D:PAI(A;;FA;;;SY)", L"",
       false},
      {"owned by users", L"O:BUD:PAI(A;;FA;;;SY)", L"", true},
      {"a folder made under C:\\", L"O:BAD:(A;OICI;0x1301bf;;;AU)", L"", true},
      {"users may only append", L"O:BAD:(A;;0x4;;;BU)", L"", true},
      {"everyone may change the rights", L"O:BAD:(A;;WD;;;WD)", L"", true},
      {"generic all for everyone", L"O:SYD:(A;;GA;;;WD)", L"", true},
      {"no DACL at all", L"O:BA", L"", true},
      {"an empty DACL", L"O:BAD:", L"", false},
      {"creator owner, inherited only", L"O:BAD:(A;OICIIO;FA;;;CO)", L"",
       false},
      {"users may read only", L"O:BAD:(A;;0x1200a9;;;BU)", L"", false},
      {"the service's own account, trusted",
       L"O:BAD:(A;;0x1301bf;;;" + service + L")", service, false},
      {"the service's own account, not trusted",
       L"O:BAD:(A;;0x1301bf;;;" + service + L")", L"", true},
      {"not a descriptor", L"nonsense", L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(changeableByOthers(c.rights, c.trusted), c.changeable) << c.what;
  }
}

}  // namespace
}  // namespace host

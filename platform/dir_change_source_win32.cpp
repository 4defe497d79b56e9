#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/dir_change_source.h"

namespace platform {
namespace {

// Owns one handle and closes it when it goes.
class WindowsHandle final {
 public:
  explicit WindowsHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~WindowsHandle() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  WindowsHandle(WindowsHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)) {}
  WindowsHandle& operator=(WindowsHandle&&) = delete;
  WindowsHandle(const WindowsHandle&) = delete;
  WindowsHandle& operator=(const WindowsHandle&) = delete;

  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Files created, deleted or renamed, and files whose last-write time changed.
constexpr DWORD kNotifyFilter =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE;

// The records of one read; the system holds further changes until the next,
// as many as fit a buffer of this size, and reports an overflow past it.
// 64 KB is the most a read on a network share may take, and holds some
// 2,000 records of exchange file names, so that a driver's burst of files,
// or a program that fills the folder, does not overflow it.
constexpr DWORD kReadBufferSize = 64 * 1024;

bool translate(DWORD systemAction, ChangeAction* action) {
  switch (systemAction) {
    case FILE_ACTION_ADDED:
      *action = ChangeAction::kAdded;
      return true;
    case FILE_ACTION_REMOVED:
      *action = ChangeAction::kRemoved;
      return true;
    case FILE_ACTION_MODIFIED:
      *action = ChangeAction::kModified;
      return true;
    case FILE_ACTION_RENAMED_OLD_NAME:
      *action = ChangeAction::kRenamedOldName;
      return true;
    case FILE_ACTION_RENAMED_NEW_NAME:
      *action = ChangeAction::kRenamedNewName;
      return true;
  }
  return false;
}

// The name in the system's ANSI code page; characters it lacks become its
// default character.
std::string narrowName(const wchar_t* name, int units) {
  if (units == 0) return {};
  int size =
      WideCharToMultiByte(CP_ACP, 0, name, units, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, name, units, narrow.data(), size, nullptr,
                      nullptr);
  return narrow;
}

}  // namespace

// One asynchronous ReadDirectoryChangesW on the directory, completing at a
// port of the source's own; the stop order is a packet posted to the same
// port. Only next() starts and takes reads, so at most one is outstanding.
struct DirChangeSource::Impl final {
  Impl(HANDLE directory, WindowsHandle port, void* key)
      : directory(directory), port(std::move(port)), key(key) {}

  // The system keeps writing into the buffer and the OVERLAPPED until the
  // outstanding read completes, so the read is cancelled and its completion
  // taken before they go.
  ~Impl();

  // Starts the next read. Returns false with the system's error code when
  // the system refuses it.
  bool startRead(DWORD* error);

  // The records of a completed read of `bytes` bytes; none after an overflow,
  // which the system reports as a read of 0 bytes.
  ChangeBatch changes(DWORD bytes) const;

  ChangeBatch failed(int error) {
    return {ChangeBatch::Kind::kFailed, key, {}, error};
  }

  HANDLE directory;  // the caller's open directory, not owned
  WindowsHandle port;
  void* key;
  // Set by postStop() before its packet is posted, so that a read taken at
  // the same moment is dropped too.
  std::atomic<bool> stopped{false};
  // Written by next() and open() only.
  bool reading = false;
  // Set once a read failed; every later batch reports it.
  int failure = 0;
  // Written by the system while a read is outstanding. The completion
  // gives the count that matters; byteCount only has to stay in place.
  DWORD byteCount = 0;
  OVERLAPPED overlapped;
  alignas(FILE_NOTIFY_INFORMATION) char buffer[kReadBufferSize];
};

DirChangeSource::Impl::~Impl() {
  if (!reading) return;
  // A read that has just completed can no longer be cancelled; its
  // completion is on its way to the port all the same.
  CancelIoEx(directory, &overlapped);
  DWORD bytes;
  ULONG_PTR completionKey;
  OVERLAPPED* completed = nullptr;
  while (completed != &overlapped) {
    // The port is this source's own and the wait has no time limit, so a
    // take fails without a packet only when the port is broken; the read
    // would then write into freed memory, and going on is not safe.
    if (!GetQueuedCompletionStatus(port.get(), &bytes, &completionKey,
                                   &completed, INFINITE) &&
        completed == nullptr) {
      std::abort();
    }
  }
}

bool DirChangeSource::Impl::startRead(DWORD* error) {
  std::memset(&overlapped, 0, sizeof overlapped);
  if (!ReadDirectoryChangesW(directory, buffer, kReadBufferSize, FALSE,
                             kNotifyFilter, &byteCount, &overlapped, nullptr)) {
    *error = GetLastError();
    return false;
  }
  reading = true;
  return true;
}

ChangeBatch DirChangeSource::Impl::changes(DWORD bytes) const {
  ChangeBatch batch{ChangeBatch::Kind::kChanges, key, {}, 0};
  DWORD offset = 0;
  while (offset + sizeof(FILE_NOTIFY_INFORMATION) <= bytes) {
    const auto& record =
        *reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + offset);
    ChangeAction action;
    if (translate(record.Action, &action)) {
      int units = static_cast<int>(record.FileNameLength / sizeof(wchar_t));
      batch.records.push_back({action, narrowName(record.FileName, units)});
    }
    if (record.NextEntryOffset == 0) break;
    offset += record.NextEntryOffset;
  }
  return batch;
}

std::unique_ptr<DirChangeSource> DirChangeSource::open(DirHandle directory,
                                                       void* key, int* error) {
  // Given no file, the call below would make a port that watches nothing.
  if (!directory.valid()) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  HANDLE handle = reinterpret_cast<HANDLE>(directory.value);
  // Every completed read arrives at the port with the source's key. Reads
  // are told from the stop order by their OVERLAPPED, since a key may be
  // null.
  WindowsHandle port(CreateIoCompletionPort(
      handle, nullptr, reinterpret_cast<ULONG_PTR>(key), 0));
  if (port.get() == nullptr) {
    *error = static_cast<int>(GetLastError());
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(handle, std::move(port), key);
  DWORD readError = 0;
  if (!impl->startRead(&readError)) {
    *error = static_cast<int>(readError);
    return nullptr;
  }
  *error = 0;
  return std::unique_ptr<DirChangeSource>(new DirChangeSource(std::move(impl)));
}

DirChangeSource::DirChangeSource(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

DirChangeSource::~DirChangeSource() = default;

ChangeBatch DirChangeSource::next() {
  Impl& impl = *impl_;
  const ChangeBatch stop{ChangeBatch::Kind::kStop, nullptr, {}, 0};
  if (impl.stopped.load()) return stop;
  if (impl.failure != 0) return impl.failed(impl.failure);

  DWORD bytes = 0;
  ULONG_PTR completionKey = 0;
  OVERLAPPED* completed = nullptr;
  BOOL taken = GetQueuedCompletionStatus(impl.port.get(), &bytes,
                                         &completionKey, &completed, INFINITE);
  DWORD takeError = taken ? 0 : GetLastError();
  if (completed == &impl.overlapped) impl.reading = false;
  if (impl.stopped.load()) return stop;
  if (!taken) {
    impl.failure = static_cast<int>(takeError);
    return impl.failed(impl.failure);
  }
  // Only the stop order comes without an OVERLAPPED, and it sets the flag
  // above before it is posted.
  ChangeBatch batch = impl.changes(bytes);
  // The records are copied out, so the buffer can take the next read at
  // once. A refused read is reported after these records.
  DWORD readError = 0;
  if (!impl.startRead(&readError)) impl.failure = static_cast<int>(readError);
  return batch;
}

void DirChangeSource::postStop() {
  impl_->stopped.store(true);
  // Posting only fails when the system is out of memory; the flag still
  // stops every later next().
  PostQueuedCompletionStatus(impl_->port.get(), 0, 0, nullptr);
}

}  // namespace platform

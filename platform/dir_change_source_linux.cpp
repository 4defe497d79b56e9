#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/dir_change_source.h"

namespace platform {
namespace {

// Owns one descriptor and closes it when it goes.
class PosixDescriptor final {
 public:
  explicit PosixDescriptor(int fd = -1) : fd_(fd) {}
  ~PosixDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  PosixDescriptor(PosixDescriptor&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)) {}
  PosixDescriptor& operator=(PosixDescriptor&&) = delete;
  PosixDescriptor(const PosixDescriptor&) = delete;
  PosixDescriptor& operator=(const PosixDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Files created, deleted, renamed, written or closed after writing, and the
// end of the watch when the directory itself goes away.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY |
                                IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Events that end the watch: the directory was deleted or moved away, or its
// file system was unmounted (which the kernel reports as IN_IGNORED).
constexpr uint32_t kWatchEndMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

// While a directory is open, the kernel reports its deletion on the directory
// itself only when the last descriptor closes. The deletion shows at once in
// its parent, which is watched for that alone.
constexpr uint32_t kParentMask = IN_DELETE | IN_ONLYDIR | IN_MASK_ADD;

// The error number of a watch that ended because the directory is gone.
constexpr int kDirectoryGone = ENOENT;

// Room for many events per read; one event with the longest name fits many
// times over.
constexpr size_t kReadBufferSize = 4096;

bool translate(uint32_t mask, ChangeAction* action) {
  if (mask & IN_CREATE) {
    *action = ChangeAction::kAdded;
  } else if (mask & IN_DELETE) {
    *action = ChangeAction::kRemoved;
  } else if (mask & IN_MODIFY) {
    *action = ChangeAction::kModified;
  } else if (mask & IN_MOVED_FROM) {
    *action = ChangeAction::kRenamedOldName;
  } else if (mask & IN_MOVED_TO) {
    *action = ChangeAction::kRenamedNewName;
  } else if (mask & IN_CLOSE_WRITE) {
    *action = ChangeAction::kWriteClosed;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// The inotify descriptor with its one watch, and an eventfd that carries the
// stop order, waited on together in one blocking poll(). Events of one read
// are kept in `buffer` and handed out up to the next event that ends a batch.
struct DirChangeSource::Impl final {
  Impl(PosixDescriptor inotify, PosixDescriptor stop, int directory, int watch,
       int parentWatch, void* key)
      : inotify(std::move(inotify)),
        stop(std::move(stop)),
        directory(directory),
        watch(watch),
        parentWatch(parentWatch),
        key(key) {}

  ChangeBatch changes() { return {ChangeBatch::Kind::kChanges, key, {}, 0}; }
  ChangeBatch failed(int error) {
    return {ChangeBatch::Kind::kFailed, key, {}, error};
  }

  // Takes the buffered events from `next` on into *batch, up to an overflow
  // or the end of the watch; either of these, when first, is a batch of its
  // own. Returns false when the events held nothing to report.
  bool takeBuffered(ChangeBatch* batch);

  // True when `event` tells that the watched directory is gone.
  bool endsWatch(const inotify_event& event) const;

  PosixDescriptor inotify;
  PosixDescriptor stop;
  int directory;  // the caller's open directory, not owned
  int watch;
  int parentWatch;  // -1 when the parent could not be watched
  void* key;
  // Set once the watch has ended or a read failed; every later batch
  // reports it.
  int failure = 0;
  alignas(inotify_event) char buffer[kReadBufferSize];
  size_t next = 0;
  size_t end = 0;
};

bool DirChangeSource::Impl::endsWatch(const inotify_event& event) const {
  if (event.wd == watch) return (event.mask & kWatchEndMask) != 0;
  if (event.wd != parentWatch || !(event.mask & IN_DELETE) ||
      !(event.mask & IN_ISDIR)) {
    return false;
  }
  // Some directory in the parent was deleted; a deleted directory has no
  // links left.
  struct stat status;
  return fstat(directory, &status) == 0 && status.st_nlink == 0;
}

bool DirChangeSource::Impl::takeBuffered(ChangeBatch* batch) {
  *batch = changes();
  while (next < end) {
    inotify_event event;
    std::memcpy(&event, buffer + next, sizeof event);
    const char* name = buffer + next + sizeof event;
    bool overflow = (event.mask & IN_Q_OVERFLOW) != 0;
    bool gone = endsWatch(event);
    if ((overflow || gone) && !batch->records.empty()) return true;
    next += sizeof event + event.len;
    if (overflow) return true;
    if (gone) {
      failure = kDirectoryGone;
      *batch = failed(failure);
      return true;
    }
    // The parent's other events, and events of a watch already removed that
    // may still sit in the queue.
    if (event.wd != watch) continue;
    ChangeAction action;
    // The change source reports files only, not subdirectories.
    if ((event.mask & IN_ISDIR) || !translate(event.mask, &action)) continue;
    batch->records.push_back(
        {action, std::string(name, strnlen(name, event.len))});
  }
  return !batch->records.empty();
}

std::unique_ptr<DirChangeSource> DirChangeSource::open(DirHandle directory,
                                                       void* key, int* error) {
  PosixDescriptor inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!inotify.valid()) {
    *error = errno;
    return nullptr;
  }
  // Watching through the open descriptor follows the directory that was
  // opened, even if its path has meanwhile been given to another.
  std::string opened = "/proc/self/fd/" + std::to_string(directory.value);
  int watch = inotify_add_watch(inotify.get(), opened.c_str(), kWatchMask);
  if (watch < 0) {
    *error = errno;
    return nullptr;
  }
  // Without a parent watch (no access to the parent, or the directory is the
  // root) a deletion is reported only once the directory is closed.
  int parentWatch =
      inotify_add_watch(inotify.get(), (opened + "/..").c_str(), kParentMask);
  if (parentWatch == watch) parentWatch = -1;
  PosixDescriptor stop(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!stop.valid()) {
    *error = errno;
    return nullptr;
  }
  *error = 0;
  return std::unique_ptr<DirChangeSource>(
      new DirChangeSource(std::make_unique<Impl>(
          std::move(inotify), std::move(stop),
          static_cast<int>(directory.value), watch, parentWatch, key)));
}

DirChangeSource::DirChangeSource(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

// Closing the inotify descriptor removes its watch and drops every event
// still queued, so nothing of this source reaches anyone afterwards.
DirChangeSource::~DirChangeSource() = default;

ChangeBatch DirChangeSource::next() {
  Impl& impl = *impl_;
  for (;;) {
    // With events left over from the last read, or a failure to repeat,
    // poll() only checks for the stop order first; otherwise it sleeps.
    bool ready = impl.failure != 0 || impl.next < impl.end;
    pollfd waits[2] = {{impl.stop.get(), POLLIN, 0},
                       {impl.inotify.get(), POLLIN, 0}};
    if (poll(waits, 2, ready ? 0 : -1) < 0) {
      if (errno == EINTR) continue;
      impl.failure = errno;
      return impl.failed(impl.failure);
    }
    // The stop order is never taken from the eventfd, so it holds for every
    // later call too.
    if (waits[0].revents & POLLIN) {
      return {ChangeBatch::Kind::kStop, nullptr, {}, 0};
    }
    if (impl.failure != 0) return impl.failed(impl.failure);
    ChangeBatch batch;
    if (impl.next < impl.end && impl.takeBuffered(&batch)) return batch;

    ssize_t count = read(impl.inotify.get(), impl.buffer, sizeof impl.buffer);
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      impl.failure = errno;
      return impl.failed(impl.failure);
    }
    impl.next = 0;
    impl.end = static_cast<size_t>(count);
  }
}

void DirChangeSource::postStop() {
  uint64_t one = 1;
  // The eventfd only fails to count when its counter is near overflow, which
  // a few stop orders never reach.
  ssize_t written = write(impl_->stop.get(), &one, sizeof one);
  (void)written;
}

}  // namespace platform

#include "platform/text_file.h"

#include "platform/regular_file.h"
#include "platform/text_mode.h"

namespace platform {

struct TextWriteStream::Impl {
  RegularFile file;
  bool failed = false;
  bool busy = false;
};

TextWriteStream::TextWriteStream() : impl_(std::make_unique<Impl>()) {}

TextWriteStream::~TextWriteStream() = default;

bool TextWriteStream::open(const std::string& path) {
  impl_->busy = false;
  if (!impl_->file.openForWriting(path, &impl_->busy) && !impl_->busy) {
    impl_->failed = true;
  }
  return impl_->file.isOpen() && !impl_->failed;
}

void TextWriteStream::write(const std::string& text) {
  if (!impl_->file.isOpen() || !impl_->file.writeAll(textToStoredBytes(text))) {
    impl_->failed = true;
  }
}

void TextWriteStream::close() {
  if (!impl_->file.close()) impl_->failed = true;
}

bool TextWriteStream::failed() const { return impl_->failed; }

bool TextWriteStream::busy() const { return impl_->busy; }

namespace {

// Reads the open `file` whole into *text.
bool readOpened(RegularFile& file, std::string* text) {
  std::string stored;
  if (!file.readAll(&stored)) return false;
  *text = storedBytesToText(stored);
  return true;
}

}  // namespace

bool readTextFile(const std::string& path, std::string* text) {
  text->clear();
  RegularFile file;
  return file.openForReading(path) && readOpened(file, text);
}

ReadOutcome readFinishedTextFile(const std::string& path, std::string* text) {
  text->clear();
  RegularFile file;
  bool busy = false;
  if (!file.openFinishedForReading(path, &busy)) {
    return busy ? ReadOutcome::kBusy : ReadOutcome::kFailed;
  }
  return readOpened(file, text) ? ReadOutcome::kRead : ReadOutcome::kFailed;
}

}  // namespace platform

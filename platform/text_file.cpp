#include "platform/text_file.h"

#include "platform/regular_file.h"
#include "platform/text_mode.h"

namespace platform {

struct TextWriteStream::Impl {
  RegularFile file;
  bool failed = false;
};

TextWriteStream::TextWriteStream() : impl_(std::make_unique<Impl>()) {}

TextWriteStream::~TextWriteStream() = default;

bool TextWriteStream::open(const std::string& path) {
  if (!impl_->file.openForWriting(path)) impl_->failed = true;
  return !impl_->failed;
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

bool readTextFile(const std::string& path, std::string* text) {
  text->clear();
  RegularFile file;
  std::string stored;
  if (!file.openForReading(path) || !file.readAll(&stored)) return false;
  *text = storedBytesToText(stored);
  return true;
}

}  // namespace platform

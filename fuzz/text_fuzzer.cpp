// Fuzzes the text conversions: the text-mode conversions of the platform
// layer, the text-mode files built on them, and the line-end escapes of
// receipts and replies. Each input is checked against what the conversions
// promise, not against a second copy of them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "exchange/replace_all.h"
#include "fuzz/scratch_directory.h"
#include "platform/text_file.h"
#include "platform/text_mode.h"

namespace {

constexpr char kLineEndEscape[] = "\\n";

void require(bool promise) {
  if (!promise) std::abort();
}

std::string rawBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file),
          std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::scratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // What a text-mode read gives back of a text: all of it up to a 0x1A.
  const std::string beforeEnd = bytes.substr(0, bytes.find('\x1A'));

  // Storing adds one CR before each LF and changes nothing else, so reading
  // the stored bytes gives the text back.
  std::string stored = platform::textToStoredBytes(bytes);
  require(stored.size() ==
          bytes.size() + std::count(bytes.begin(), bytes.end(), '\n'));
  require(platform::storedBytesToText(stored) == beforeEnd);

  // Reading arbitrary stored bytes only ever drops bytes.
  std::string text = platform::storedBytesToText(bytes);
  require(text.size() <= beforeEnd.size());
  require(text.find('\x1A') == std::string::npos);

  // The files store and deliver exactly what the conversions say.
  static const std::string kFile = fuzzing::scratchDirectory() + "/text";
  platform::TextWriteStream stream;
  require(stream.open(kFile));
  stream.write(bytes);
  stream.close();
  require(!stream.failed());
  require(rawBytes(kFile) == stored);
  std::string read;
  require(platform::readTextFile(kFile, &read));
  require(read == beforeEnd);

  // Unescaping a receipt leaves no escape behind, and escaping a reply
  // leaves no line end.
  require(
      exchange::replaceAll(bytes, kLineEndEscape, "\n").find(kLineEndEscape) ==
      std::string::npos);
  require(exchange::replaceAll(bytes, "\n", kLineEndEscape).find('\n') ==
          std::string::npos);
  return 0;
}

#include "soap/idempotency_key.h"

#include "soap/context_state.h"
#include "stdsoap2.h"

namespace soapbinding {
namespace {

struct KeyState {
  static constexpr char kPluginId[] = "Varnolt-idempotency-key";
  // The current request's "Idempotency-Key" headers: how many came, and the
  // value of the last one.
  int keyHeaders = 0;
  std::string keyHeader;
  // IdempotencyKey elements of the SOAP Header after the first, which the
  // binding does not read.
  int extraKeyElements = 0;

  KeyState copied() const { return {}; }
};

bool isPrintable(char c) { return c >= 0x20 && c <= 0x7E; }

RequestKey malformed(const std::string& why) {
  return {RequestKey::Kind::kMalformed, "Idempotency-Key " + why};
}

RequestKey checkedKey(std::string key) {
  if (key.empty()) return malformed("is empty");
  if (key.size() > kMaxKeyLength) {
    return malformed("is longer than " + std::to_string(kMaxKeyLength) +
                     " characters");
  }
  for (char c : key) {
    if (!isPrintable(c)) {
      return malformed("holds a character other than printable ASCII");
    }
  }
  return {RequestKey::Kind::kKey, std::move(key)};
}

bool isXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

RequestKey keyFromHeader(const std::string& value) {
  std::string key;
  for (std::size_t at = 0; at < value.size(); ++at) {
    char c = value[at];
    if (c == '"') return malformed("holds a quote that is not escaped");
    if (c == '\\') {
      if (at + 1 == value.size() ||
          (value[at + 1] != '"' && value[at + 1] != '\\')) {
        return malformed(
            "holds a backslash that escapes neither a quote nor a backslash");
      }
      c = value[++at];
    }
    key += c;
  }
  return checkedKey(std::move(key));
}

RequestKey keyFromElement(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isXmlSpace(text[begin])) ++begin;
  while (end > begin && isXmlSpace(text[end - 1])) --end;
  return checkedKey(text.substr(begin, end - begin));
}

bool attachKeyState(soap* listener) {
  return attachState<KeyState>(listener) != nullptr;
}

void noteKeyHeader(soap* context, const char* value) {
  KeyState& state = stateOf<KeyState>(context);
  ++state.keyHeaders;
  state.keyHeader = value;
}

void noteUnreadElement(soap* context, const char* tag) {
  if (context->part == SOAP_IN_HEADER &&
      soap_match_tag(context, tag, "ns:IdempotencyKey") == SOAP_OK) {
    ++stateOf<KeyState>(context).extraKeyElements;
  }
}

void forgetRequestKey(soap* context) {
  KeyState& state = stateOf<KeyState>(context);
  state.keyHeaders = 0;
  state.extraKeyElements = 0;
  state.keyHeader.clear();
}

RequestKey requestKey(soap* context, const char* element) {
  const KeyState& state = stateOf<KeyState>(context);
  if (state.keyHeaders > 1) return malformed("is sent in more than one header");
  if (state.extraKeyElements > 0) {
    return malformed("is sent in more than one SOAP Header element");
  }
  RequestKey fromHeader;
  if (state.keyHeaders == 1) {
    fromHeader = keyFromHeader(state.keyHeader);
    if (fromHeader.kind == RequestKey::Kind::kMalformed) return fromHeader;
  }
  if (element == nullptr) return fromHeader;
  RequestKey fromElement = keyFromElement(element);
  if (fromElement.kind == RequestKey::Kind::kMalformed) return fromElement;
  if (fromHeader.kind == RequestKey::Kind::kKey &&
      fromHeader.text != fromElement.text) {
    return malformed("of the HTTP header and of the SOAP Header differ");
  }
  return fromElement;
}

}  // namespace soapbinding

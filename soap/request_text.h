// Reading the text of a request element, such as the receipt, into the
// service's narrow text (soap/narrow_text.h) straight from the engine's
// input. The engine's own reader keeps only the low byte of each character
// and misreads references: a character above U+00FF turned into any byte,
// NUL among them, which cut the text short. Used by the thread that owns
// the context.
#ifndef SOAP_REQUEST_TEXT_H_
#define SOAP_REQUEST_TEXT_H_

struct soap;

namespace soapbinding {

// Reads the element `tag` (a tag pattern of the engine's, or null for any
// element) with its text, as the engine's string reader does: null for
// xsi:nil, the empty text for an empty element, the referenced element's
// text for an href. Character data, CDATA sections and references become
// narrow text; elements nested in it are kept as their markup; comments and
// processing instructions are left out. Returns the text's pointer in
// `value` (allocated in the context when null), or null with the engine's
// error set: a reference that names no character a text can carry, or a NUL
// byte, fails with a sender fault whose text names them. REQUIRES: the
// engine is reading a request.
char** readRequestText(soap* engine, const char* tag, char** value);

}  // namespace soapbinding

#endif  // SOAP_REQUEST_TEXT_H_

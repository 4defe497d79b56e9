// What of one direction of a connection goes into RECV.log or SENT.log when
// receipts must not be stored: each HTTP head as it stands (a request's, or
// a reply's with any interim "100 Continue" head before it), and of the body
// after it only how many bytes it had. A filter follows one direction of one
// connection: the thread that owns the connection's context.
#ifndef SOAP_HEAD_FILTER_H_
#define SOAP_HEAD_FILTER_H_

#include <cstddef>
#include <string>

namespace soapbinding {

class HeadFilter final {
 public:
  // What may be logged of `length` bytes, the next that the connection
  // moved in this direction: the bytes of a head, and for body bytes one
  // note, "[N bytes of body not logged]" and a line end, N counting the body
  // bytes of this piece.
  std::string pass(const char* bytes, std::size_t length);

 private:
  // Whether the next byte is part of a head.
  bool inHead_ = true;
  // A line of the head ended: an empty one ends the head.
  void endLine();

  // Whether the head's current line is empty so far; a line end then ends
  // the head. A head ends at an empty line, ended by CR LF, LF or CR alone.
  bool lineEmpty_ = false;
  // Whether the last byte of the head was a CR, which ends its line unless
  // a LF follows.
  bool afterCr_ = false;
  // The first bytes of the current head, enough to tell an interim reply.
  std::string headStart_;
};

}  // namespace soapbinding

#endif  // SOAP_HEAD_FILTER_H_

/*
 * Turns a failed call into the exception its caller sees, and builds the texts that describe a
 * failed or undecodable answer. ThrowCallError throws on every path: a missing service becomes
 * ServiceNotAvailableException, an application failure rethrows the stored exception, and
 * everything else becomes a TransportException carrying the transport text. DescribeErrorAnswer
 * formats the return code as two hex digits and adds the protocol's name for codes 0 to 10.
 */
#include <array>
#include <cstdio>
#include <string>

#include "ara/com/exceptions.h"
#include "ara/com/types.h"

namespace ara::com::internal {

// Never returns. kApplication without a stored exception falls through, like kNone and kTransport,
// to a TransportException; an empty transportError gives the plain "Transport exception" text.
void ThrowCallError(CallError error, const std::exception_ptr& applicationError, const std::string& transportError) {
  switch (error) {
    case CallError::kServiceNotAvailable:
      throw ServiceNotAvailableException();
    case CallError::kApplication:
      if (applicationError) {
        std::rethrow_exception(applicationError);
      }
      break;
    case CallError::kNone:
    case CallError::kTransport:
      break;
  }
  throw TransportException(transportError);
}

namespace {

// The return codes the SOME/IP protocol names; the others are reserved or the service's own.
constexpr std::array<const char*, 11> kReturnCodeNames = {"E_OK",
                                                          "E_NOT_OK",
                                                          "E_UNKNOWN_SERVICE",
                                                          "E_UNKNOWN_METHOD",
                                                          "E_NOT_READY",
                                                          "E_NOT_REACHABLE",
                                                          "E_TIMEOUT",
                                                          "E_WRONG_PROTOCOL_VERSION",
                                                          "E_WRONG_INTERFACE_VERSION",
                                                          "E_MALFORMED_MESSAGE",
                                                          "E_WRONG_MESSAGE_TYPE"};

}  // namespace

std::string DescribeErrorAnswer(std::uint8_t returnCode, bool errorMessage) {
  char code[8];
  // Eight bytes hold "0xFF" and its terminator. Return code 3 gives "answered with return code
  // 0x03 (E_UNKNOWN_METHOD)"; codes from 11 up get no name.
  std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(returnCode));
  std::string text = std::string("answered with return code ") + code;
  if (returnCode < kReturnCodeNames.size()) {
    text += std::string(" (") + kReturnCodeNames[returnCode] + ")";
  }
  // An error message whose return code is 0 (E_OK) still failed, so the text says so; with any
  // other code, the code alone explains the failure.
  if (errorMessage && returnCode == 0) {
    text += " in an error message";
  }
  return text;
}

std::string DescribeUndecodableAnswer(const std::exception& error) {
  return std::string("the answer does not decode: ") + error.what();
}

}  // namespace ara::com::internal

// The texts of socket failures, one table in the order they are known by.
#include "core/errors/console.h"
#include "net/kk_socket.h"

using platform::SocketError;

namespace {

struct ErrorText {
  SocketError error;
  const char* text;
};

const ErrorText kErrorTexts[] = {
    {SocketError::Interrupted, "Error (WSAEINTR): interrupted system call\n"},
    {SocketError::BadHandle, "Error (WSAEBADF): bad file number\n"},
    {SocketError::AccessDenied, "Error (WSAEACCES): permission denied\n"},
    {SocketError::BadAddress, "Error (WSAEFAULT): bad address\n"},
    {SocketError::InvalidArgument, "Error (WSAEINVAL): invalid argument\n"},
    {SocketError::TooManyOpen, "Error (WSAEMFILE): too many open files\n"},
    {SocketError::WouldBlock, "Error (WSAEWOULDBLOCK): operation would block\n"},
    {SocketError::InProgress, "Error (WSAEINPROGRESS): operation now in progress\n"},
    {SocketError::Already, "Error (WSAEALREADY): operation already in progress\n"},
    {SocketError::NotSocket, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
    {SocketError::DestinationRequired, "Error (WSAEDESTADDRREQ): destination address required\n"},
    {SocketError::MessageTooLong, "Error (WSAEMSGSIZE): message too long\n"},
    {SocketError::WrongProtocolType, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
    {SocketError::BadOption, "Error (WSAENOPROTOOPT): bad protocol option\n"},
    {SocketError::ProtocolUnsupported, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
    {SocketError::OperationUnsupported, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
    {SocketError::TimedOut, "Error (WSAETIMEDOUT): Connection timed out.\n"},
    {SocketError::Refused, "Error (WSAECONNREFUSED): Connection refused.\n"},
    {SocketError::ServiceNotFound, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n"},
};

}  // namespace

const char* Socket_ErrorText(SocketError error) {
  for (const ErrorText& e : kErrorTexts) {
    if (e.error == error) return e.text;
  }
  return nullptr;
}

void Socket_ReportLastError() {
  if (const char* text = Socket_ErrorText(platform::Socket_LastError())) DebugConsole->Output("%s", text);
}

#include "program/net/NetStartup.h"

#include "platform/winsock/WinSock.h"
#include "program/net/HttpThreadPool.h"

bool StartNetwork() {
  WSADATA data;
  return WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

void StopNetwork() {
  // Sessions first: a worker's TLS session must end before the process tears down the
  // engine's handle table at exit.
  ShutdownHttpThreadPool();
  // The TLS library stays loaded: objects it made live in the engines' handle table until the
  // process ends, and their code must still be there then.
  WSACleanup();
}

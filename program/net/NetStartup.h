#pragma once

// Start and end of the network subsystem for a process: Winsock is started once and stopped
// at the end. Every program and tool that starts the network stops it before it returns from
// main: the HTTP pool ends there with every worker, connection and TLS session, while the TLS
// engine they live in is still whole (it is never unloaded; its own objects end with the
// process). GUI thread (or a tool's main thread).

bool StartNetwork();
void StopNetwork();

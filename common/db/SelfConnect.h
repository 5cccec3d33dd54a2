#pragma once
// A TCP connect to a local port that nobody listens on may be given that very port as its own source: the socket
// is then connected to itself (local and remote address equal) and holds the port, so the server meant to listen
// there cannot start. A database connection is refused when its server could be reached that way.
#include <cstdint>
#include <string>

// Whether a connected socket's local and remote addresses are equal.
bool IsSelfConnected(int socket);

// False when a connection to `host`:`port` reaches itself (the trial connection is closed at once). A self
// connection can only happen to a local address and a port of the system's ephemeral range; for any other
// target, or when the trial cannot connect within `limitMs`, nothing is tried and the answer is true.
bool ReachesOtherThanItself(const std::string& host, std::uint16_t port, int limitMs);
